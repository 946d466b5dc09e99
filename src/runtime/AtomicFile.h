#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace corvale {

// Writes a temp file beside `path` and renames it over `path`, so readers see the old or the new file, never half
// of one. Does not create missing folders. Returns the system's reason on failure.
std::optional<std::string> writeFileAtomically(const std::filesystem::path& path, std::string_view contents);

// A settings file's write (projects.json, simulators.json, the defaults file): creates its folder first, since a
// new home has none yet, and reports a failure on stderr with the path and the reason, as no caller could show it.
// True when the file was written.
bool writeSettingsFile(const std::filesystem::path& path, std::string_view contents);

// The whole file, or nothing when it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace corvale

namespace corvale {

// Moves a file we could not read out of the way ("name.unreadable", "name.unreadable-2", ...) before it would
// be replaced, so the user's data survives. False when it could not be moved: then nothing may be written.
bool setAsideUnreadableFile(const std::filesystem::path& path);

}  // namespace corvale
