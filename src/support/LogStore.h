#pragma once

#include "runtime/UUID.h"
#include "support/Paths.h"

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// One plain-text log per project (<Logs>/<PROJECT-ID>.log): the latest build or archive, then the console output
// of the runs since. Nothing here fails towards callers; a file that can't be opened means a run without a log.
namespace LogStore {

// What every caller reads of a log.
inline constexpr std::size_t tailBytes = 256000;
// Put in front of a tail that does not start at the beginning of the file (33 bytes).
inline constexpr std::string_view truncatedPrefix = "\u2026(earlier output truncated)\u2026\n";

// Creates the logs folder on every call (failure ignored); the file itself is not created.
std::filesystem::path url(const Paths& paths, const UUID& projectID);

// Appends lines to one log, used by the one effect that streams a build, an archive or a run.
class Writer {
 public:
  // A build or an archive starts the file afresh (truncate); a run's console appends. Nothing when the file
  // can't be opened. Writes always go to the end of the file, so a late line from a cancelled writer can never
  // leave a hole in the next log.
  static std::optional<Writer> make(const std::filesystem::path& file, bool truncate);

  Writer(Writer&& other) noexcept;
  Writer& operator=(Writer&& other) noexcept;
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;
  ~Writer();

  // The line and a line feed; a failed write is ignored and the next line is tried as usual.
  void write(std::string_view line);
  void close();

 private:
  explicit Writer(int descriptor) : m_descriptor(descriptor) {}
  int m_descriptor = -1;
  std::string m_buffer;
};

// At most the last maxBytes bytes of the log (cut by bytes), decoded with ill-formed UTF-8 as U+FFFD, led by
// truncatedPrefix when the file is longer. Empty when there is no file or it is empty.
std::string tail(const Paths& paths, const UUID& projectID, std::size_t maxBytes = tailBytes);

// Empties the project's log in place: a writer still streaming into it carries on at the new end, so the
// console keeps showing what comes after. No file is fine; none is created.
void clearLog(const Paths& paths, const UUID& projectID);

// Removes the project's log; no file is fine.
void deleteLog(const Paths& paths, const UUID& projectID);

}  // namespace LogStore

}  // namespace corvale
