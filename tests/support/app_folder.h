// A folder laid out like the game's, for a run of the game of a test's own.
#pragma once

#include <filesystem>

#include "support/temp_folder.h"

namespace korv::test {

// A fresh temporary folder holding data/ and wav/ copied from the build's bin
// folder (the content only: no save file or lock of an earlier game there),
// removed again with the object. A test may change anything in it.
class AppFolder {
  public:
    AppFolder();
    const std::filesystem::path& path() const { return folder_.path(); }
    std::filesystem::path data() const { return path() / "data"; }

  private:
    TempFolder folder_{"app"};
};

}  // namespace korv::test
