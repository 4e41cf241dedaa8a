#include "support/build_paths.h"

#include <algorithm>

namespace korv::test {

namespace fs = std::filesystem;

fs::path BinDir() {
    return KORVANTHE_BIN_DIR;
}

fs::path SimProgram() {
    return KORVANTHE_SIM;
}

fs::path TestData(const std::string& relative) {
    return fs::path(KORVANTHE_TESTDATA) / relative;
}

std::vector<fs::path> TestFiles(const std::string& folder, const std::string& ext) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(TestData(folder)))
        if (entry.path().extension() == ext) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

fs::path KeepForReview(const fs::path& file, const std::string& name) {
    const fs::path dir = KORVANTHE_ARTIFACT_DIR;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const fs::path kept = dir / name;
    fs::copy_file(file, kept, fs::copy_options::overwrite_existing, ec);
    return ec ? file : kept;
}

}  // namespace korv::test
