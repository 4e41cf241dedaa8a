// Where a test finds the build's programs and content, the shared media test
// files and the place for pictures a person should look at.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korv::test {

// The build's bin folder, with data/ and wav/ laid out beside the programs.
std::filesystem::path BinDir();
// The headless runner.
std::filesystem::path SimProgram();
// A file of the shared media test files (see KORVANTHE_TESTDATA in the build).
std::filesystem::path TestData(const std::string& relative);
// Files of one folder of the shared test files whose names end in ext, sorted.
std::vector<std::filesystem::path> TestFiles(const std::string& folder, const std::string& ext);
// Copies a file that a person should review (a picture that differs from its
// golden one) into the build's artifacts folder, which outlives the test's
// temporary folder, and returns where it went.
std::filesystem::path KeepForReview(const std::filesystem::path& file, const std::string& name);

}  // namespace korv::test
