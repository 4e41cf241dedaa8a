#include "support/app_folder.h"

#include <string>
#include <vector>

#include "support/build_paths.h"

namespace korv::test {

namespace fs = std::filesystem;

AppFolder::AppFolder() {
    for (const char* sub : {"data", "wav"})
        fs::copy(BinDir() / sub, path() / sub, fs::copy_options::recursive);
    // A game run from the build's own folder leaves its save and lock there;
    // a test starts from the content alone.
    std::vector<fs::path> played;
    for (const auto& e : fs::directory_iterator(data())) {
        const std::string name = e.path().filename().string();
        if (name.starts_with("savedata.dat") || name == ".korvanthe.lock")
            played.push_back(e.path());
    }
    for (const fs::path& p : played) fs::remove(p);
}

}  // namespace korv::test
