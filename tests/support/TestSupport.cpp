// Shared test support lives here; see TestStore.h and TestClock.h.
