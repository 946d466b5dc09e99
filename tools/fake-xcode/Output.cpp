#include "Output.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <unistd.h>

namespace fakexcode {

namespace {

void writeTo(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t written = ::write(fd, text.data(), text.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return;  // the reader went away; the tool carries on as the real one would until SIGPIPE
    }
    text.remove_prefix(static_cast<size_t>(written));
  }
}

void appendString(std::string& out, const std::string& text) {
  out += '"';
  for (unsigned char c : text) {
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '/': out += "\\/"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      default:
        if (c < 0x20) {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          out += escaped;
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  out += '"';
}

void append(std::string& out, const nlohmann::ordered_json& value, int depth) {
  const std::string indent(static_cast<size_t>(depth) * 2, ' ');
  const std::string inner(static_cast<size_t>(depth + 1) * 2, ' ');
  if (value.is_object() || value.is_array()) {
    const bool object = value.is_object();
    out += object ? "{\n" : "[\n";
    if (value.empty()) out += "\n";
    bool first = true;
    for (auto it = value.begin(); it != value.end(); ++it) {
      if (!first) out += ",\n";
      first = false;
      out += inner;
      if (object) {
        appendString(out, it.key());
        out += " : ";
      }
      append(out, *it, depth + 1);
    }
    if (!value.empty()) out += "\n";
    out += indent;
    out += object ? "}" : "]";
  } else if (value.is_string()) {
    appendString(out, value.get<std::string>());
  } else {
    out += value.dump();
  }
}

}  // namespace

std::string logPrefix(std::string_view tool) {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  char millis[16];
  std::snprintf(millis, sizeof millis, ".%03ld", now.tv_nsec / 1000000);
  const long pid = ::getpid();
  return std::string(text) + millis + " " + std::string(tool) + "[" + std::to_string(pid) + ":" +
         std::to_string(pid * 7 % 100000000) + "] ";
}

void writeOut(std::string_view text) { writeTo(STDOUT_FILENO, text); }
void writeErr(std::string_view text) { writeTo(STDERR_FILENO, text); }
void printOut(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stdout); }

std::string joinedLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\n";
  return text;
}

std::string appleJson(const nlohmann::ordered_json& value) {
  std::string out;
  append(out, value, 0);
  out += '\n';
  return out;
}

}  // namespace fakexcode
