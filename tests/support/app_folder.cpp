#include "support/app_folder.h"

#include "support/build_paths.h"

namespace korv::test {

namespace fs = std::filesystem;

AppFolder::AppFolder() {
    for (const char* sub : {"data", "wav"})
        fs::copy(BinDir() / sub, path() / sub, fs::copy_options::recursive);
}

}  // namespace korv::test
