#include "Signals.h"

#include <chrono>
#include <csignal>
#include <ctime>
#include <initializer_list>
#include <poll.h>
#include <unistd.h>

namespace fakexcode::Signals {

namespace {

volatile std::sig_atomic_t stopSignal = 0;

void onStop(int signal) { stopSignal = signal; }

}  // namespace

void install() {
  struct sigaction action {};
  action.sa_handler = onStop;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;  // file and lock calls go on; sleeps and sigsuspend still return at once
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaction(signal, &action, nullptr);
}

bool stopRequested() { return stopSignal != 0; }

bool sleepFor(int milliseconds) {
  if (milliseconds <= 0) return !stopRequested();
  // The stop signals stay blocked except inside ppoll, so one that arrives just after the check still ends the
  // sleep instead of being slept through.
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (!stopRequested()) {
    const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    const timespec timeout{static_cast<time_t>(left.count() / 1000000000), static_cast<long>(left.count() % 1000000000)};
    ::ppoll(nullptr, 0, &timeout, &previous);
  }
  sigprocmask(SIG_SETMASK, &previous, nullptr);
  return !stopRequested();
}

void waitForStop() {
  sigset_t blocked, previous;
  sigemptyset(&blocked);
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&blocked, signal);
  sigprocmask(SIG_BLOCK, &blocked, &previous);
  while (!stopRequested()) sigsuspend(&previous);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

void dieOfStopSignal() {
  int signal = stopSignal ? static_cast<int>(stopSignal) : SIGTERM;
  std::signal(signal, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, signal);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(signal);
  _exit(128 + signal);
}

}  // namespace fakexcode::Signals
