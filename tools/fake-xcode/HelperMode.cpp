#include "HelperMode.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>

namespace fakexcode {

namespace {

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool parseNumber(const char* text, long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoll(text, &end, 10);
  return errno == 0 && end != text && *end == '\0';
}

bool parseHex(std::string_view text, std::string& bytes) {
  if (text.size() % 2) return false;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    char pair[3] = {text[i], text[i + 1], 0};
    char* end = nullptr;
    long value = std::strtol(pair, &end, 16);
    if (end != pair + 2) return false;
    bytes.push_back(static_cast<char>(value));
  }
  return true;
}

// Repeats `line` until `total` bytes are written, in writes of about 64 KiB.
bool writeRepeated(const std::string& line, long long total) {
  std::string block;
  while (block.size() + line.size() <= (std::size_t{64} << 10)) block += line;
  while (total > 0) {
    auto size = static_cast<std::size_t>(std::min<long long>(total, static_cast<long long>(block.size())));
    if (!writeAll(STDOUT_FILENO, std::string_view(block).substr(0, size))) return false;
    total -= static_cast<long long>(size);
  }
  return true;
}

int usage(const char* message, const char* command) {
  std::fprintf(stderr, "fake-xcode helper: %s: %s\n", message, command);
  return 2;
}

}  // namespace

int runHelper(int argc, char** argv) {
  for (int i = 0; i < argc; ++i) {
    std::string_view command = argv[i];
    auto argument = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    auto number = [&](long long& value) {
      const char* text = argument();
      return text && parseNumber(text, value);
    };
    long long a = 0, b = 0;

    if (command == "write" || command == "stderr") {
      const char* text = argument();
      if (!text) return usage("missing text", argv[i]);
      writeAll(command == "write" ? STDOUT_FILENO : STDERR_FILENO, text);
    } else if (command == "print") {
      const char* text = argument();
      if (!text) return usage("missing text", argv[i]);
      std::fputs(text, stdout);
    } else if (command == "terminal") {
      auto kind = [](int fd) -> std::string {
        winsize size{};
        if (!::isatty(fd)) return "pipe";
        if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return "terminal";
        return "terminal " + std::to_string(size.ws_row) + "x" + std::to_string(size.ws_col);
      };
      const char* term = std::getenv("TERM");
      std::string line = std::string("stdout ") + kind(STDOUT_FILENO) + ", stderr " + kind(STDERR_FILENO) +
                         ", TERM=" + (term ? term : "") + "\n";
      writeAll(STDOUT_FILENO, line);
    } else if (command == "hex") {
      std::string bytes;
      const char* text = argument();
      if (!text || !parseHex(text, bytes)) return usage("bad hex", argv[i]);
      writeAll(STDOUT_FILENO, bytes);
    } else if (command == "sleep") {
      if (!number(a)) return usage("bad milliseconds", argv[i]);
      std::this_thread::sleep_for(std::chrono::milliseconds(a));
    } else if (command == "flood") {
      if (!number(a)) return usage("bad byte count", argv[i]);
      writeRepeated(std::string(99, 'x') + "\n", a);
    } else if (command == "lines") {
      if (!number(a) || !number(b) || b < 1) return usage("bad line count or size", argv[i]);
      writeRepeated(std::string(static_cast<std::size_t>(b - 1), 'y') + "\n", a * b);
    } else if (command == "pid") {
      writeAll(STDOUT_FILENO, std::to_string(::getpid()) + "\n");
    } else if (command == "cwd") {
      char buffer[4096];
      if (!::getcwd(buffer, sizeof buffer)) return usage("getcwd failed", argv[i]);
      writeAll(STDOUT_FILENO, std::string(buffer) + "\n");
    } else if (command == "touch") {
      const char* path = argument();
      if (!path) return usage("missing path", argv[i]);
      int fd = ::open(path, O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
      if (fd < 0) return usage("cannot create", path);
      ::close(fd);
    } else if (command == "silent") {
    } else if (command == "exit") {
      if (!number(a)) return usage("bad exit code", argv[i]);
      return static_cast<int>(a);
    } else if (command == "raise") {
      if (!number(a)) return usage("bad signal", argv[i]);
      ::signal(static_cast<int>(a), SIG_DFL);
      ::raise(static_cast<int>(a));
      return 1;  // the signal did not end us
    } else if (command == "ignore-term") {
      ::signal(SIGTERM, SIG_IGN);  // as a wedged tool that SIGTERM does not end
    } else if (command == "wait-signal") {
      for (;;) ::pause();
    } else if (command == "spawn-grandchild-holding-pipe") {
      pid_t child = ::fork();
      if (child < 0) return usage("fork failed", argv[i]);
      if (child == 0) {
        ::alarm(60);  // never outlive a forgotten test by long
        for (;;) ::pause();
      }
      writeAll(STDOUT_FILENO, "grandchild " + std::to_string(child) + "\n");
    } else {
      return usage("unknown command", argv[i]);
    }
  }
  return 0;
}

}  // namespace fakexcode
