#pragma once

#include <filesystem>
#include <string>

namespace corvale::test {

// A fresh folder under the system's temp folder, removed with everything in it when the value goes away.
class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  std::filesystem::path operator/(const std::string& relative) const { return m_path / relative; }

 private:
  std::filesystem::path m_path;
};

// Writes `content` to `path`, creating the missing folders on the way.
void writeFile(const std::filesystem::path& path, const std::string& content);
// The file's bytes; empty when it can't be read.
std::string readFile(const std::filesystem::path& path);

}  // namespace corvale::test
