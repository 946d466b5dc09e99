#pragma once

#include <nlohmann/json.hpp>

#include <filesystem>
#include <functional>
#include <string_view>

namespace fakexcode {

// The one place that touches files of the state folder. Tests run many calls of one tool root at once, so a
// file is changed only under an exclusive flock of "<file>.lock" and replaced by rename: a reader never sees
// half a file, and two writers never lose each other's change.
class FileLock {
 public:
  FileLock(const std::filesystem::path& lockFile, bool exclusive);
  ~FileLock();
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;

 private:
  int m_fd = -1;
};

namespace StateFile {

// The file's JSON, or null when it does not exist. A file that does not parse is a ToolError (never rewritten).
nlohmann::json read(const std::filesystem::path& file);

// Reads the file under its lock, lets `change` edit the value (null when missing) and writes it back
// atomically when it changed.
void update(const std::filesystem::path& file, const std::function<void(nlohmann::json&)>& change);

// Replaces the file's content atomically (temp file in the same folder, then rename). Callers hold the lock.
void writeAtomically(const std::filesystem::path& file, std::string_view content);

// Appends one line under the file's lock (the calls log).
void appendLine(const std::filesystem::path& file, std::string_view line);

}  // namespace StateFile

}  // namespace fakexcode
