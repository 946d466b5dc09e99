#pragma once

namespace fakexcode::Signals {

// SIGTERM, SIGINT and SIGHUP set a flag instead of killing the call halfway through a state write; long
// calls poll it, and main() then dies of the same signal so the caller sees a death by signal as from the
// real tool.
void install();
bool stopRequested();
// Sleeps; false when a stop signal arrived (the sleep ends at once).
bool sleepFor(int milliseconds);
// Blocks until a stop signal arrives.
void waitForStop();
[[noreturn]] void dieOfStopSignal();

}  // namespace fakexcode::Signals
