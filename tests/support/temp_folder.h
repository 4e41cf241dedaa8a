// A fresh folder of a test's own, and files written and read byte for byte.
#pragma once

#include <filesystem>
#include <string>

namespace korv::test {

// A new empty folder under TMPDIR (or /tmp), with a name no other run shares,
// removed with everything in it when the object goes. Two runs of the same
// test at once never meet.
class TempFolder {
  public:
    explicit TempFolder(const std::string& hint = "test");
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Both throw std::runtime_error when the file cannot be written or read, which
// fails the test that called them.
void WriteBytes(const std::filesystem::path& path, const std::string& bytes);
std::string ReadBytes(const std::filesystem::path& path);

}  // namespace korv::test
