#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvale {

// Splits a streamed tool's raw output into lines. Splitting happens on the byte 10 before decoding, so a
// character whose bytes arrive in two reads stays intact; a carriage return before the line feed stays in the line.
// Each line is decoded as UTF-8 with repair. Only the bytes of the unfinished line are kept.
class LineBuffer {
 public:
  static constexpr std::uint8_t newline = 10;

  // The lines that `bytes` completes, in order (possibly none).
  std::vector<std::string> append(std::string_view bytes);
  // The same, added to `lines`, so a reader can reuse one vector.
  void append(std::string_view bytes, std::vector<std::string>& lines);
  // The unfinished last line, if any bytes are left; the buffer is empty afterwards.
  std::optional<std::string> flush();

 private:
  std::mutex m_lock;
  std::string m_partial;
};

}  // namespace corvale
