// Where a test finds the build's programs and content, the shared media test
// files and the place for pictures a person should look at.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace korv::test {

// The build's bin folder, with data/ and wav/ laid out beside the programs.
std::filesystem::path BinDir();
// The headless runner.
std::filesystem::path SimProgram();
// A file of the third-party media test files: KORVANTHE_TESTDATA in the
// environment, or else the folder the build was configured with.
std::filesystem::path TestData(const std::string& relative);
// Files of one folder of the shared test files whose names end in ext, sorted.
// A missing folder fails the test that asked, and gives none.
std::vector<std::filesystem::path> TestFiles(const std::string& folder, const std::string& ext);
// The bytes of one shared test file; a missing file fails the test that
// asked, and gives none.
std::vector<uint8_t> TestDataBytes(const std::string& relative);
// Copies a file that a person should review (a picture that differs from its
// golden one) into the build's artifacts folder, which outlives the test's
// temporary folder, and returns where it went.
std::filesystem::path KeepForReview(const std::filesystem::path& file, const std::string& name);

}  // namespace korv::test
