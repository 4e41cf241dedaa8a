/*
 * Makes and removes a test's private folder, and writes and reads whole files as raw bytes. The
 * file helpers throw std::runtime_error on failure, while the folder's destructor swallows every
 * error.
 */
#include "support/temp_folder.h"

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace korv::test {

namespace fs = std::filesystem;

TempFolder::TempFolder(const std::string& hint) {
    const char* tmp = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp.
    const fs::path base = tmp && *tmp ? tmp : "/tmp";
    std::string pattern = (base / ("korv-" + hint + "-XXXXXX")).string();
    // mkdtemp replaces the trailing XXXXXX in the buffer itself and creates the folder, so
    // afterwards pattern holds the real path.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a folder like " + pattern + ": " +
                                 std::strerror(errno));
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ec;
    // A test may have taken the write permission away to see a failure.
    for (auto it = fs::recursive_directory_iterator(path_, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
        if (it->is_directory(ec) && !it->is_symlink(ec))
            fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    // Errors go to ec instead of throwing, so that the destructor never throws; whatever cannot be
    // removed stays behind.
    fs::remove_all(path_, ec);
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // trunc drops any earlier contents of the file.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.good()) throw std::runtime_error("cannot write " + path.string());
}

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace korv::test
