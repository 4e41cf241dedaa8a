/*
 * Gives tests the paths compiled into the build and the shared media test files. Only TestData
 * lets the environment choose a different folder. TestFiles and TestDataBytes report a missing
 * folder or file through ADD_FAILURE, which does not stop the test, and return an empty result.
 * KeepForReview copies a file out to the artifacts folder so it remains after the test.
 */
#include "support/build_paths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace korv::test {

namespace fs = std::filesystem;

fs::path BinDir() {
    return KORVANTHE_BIN_DIR;
}

fs::path SimProgram() {
    return KORVANTHE_SIM;
}

fs::path TestData(const std::string& relative) {
    const char* chosen = std::getenv("KORVANTHE_TESTDATA");
    // An empty KORVANTHE_TESTDATA counts as unset.
    return fs::path(chosen && *chosen ? chosen : KORVANTHE_TESTDATA) / relative;
}

std::vector<fs::path> TestFiles(const std::string& folder, const std::string& ext) {
    std::vector<fs::path> files;
    std::error_code ec;
    // The error_code overloads stop the loop at the first error instead of throwing.
    for (auto it = fs::directory_iterator(TestData(folder), ec);
         !ec && it != fs::directory_iterator(); it.increment(ec))
        if (it->path().extension() == ext) files.push_back(it->path());
    if (ec)
        ADD_FAILURE() << "the shared test files are not in " << TestData(folder) << ": "
                      << ec.message();
    // directory_iterator gives no fixed order, so sorting keeps the file order the same across
    // runs.
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<uint8_t> TestDataBytes(const std::string& relative) {
    const fs::path path = TestData(relative);
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        ADD_FAILURE() << "the shared test file " << path << " cannot be read";
        return {};
    }
    // istreambuf_iterator copies raw bytes with no whitespace skipping.
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in),
                                std::istreambuf_iterator<char>());
}

fs::path KeepForReview(const fs::path& file, const std::string& name) {
    const fs::path dir = KORVANTHE_ARTIFACT_DIR;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path kept = dir / name;
    // copy_file resets ec, so only its own failure counts; then the caller gets back the original
    // path, inside the temporary folder.
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing, ec);
    return ec ? file : kept;
}

}  // namespace korv::test
