#include "files/save_dir.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace korv {

namespace {

constexpr const char* kFolderName = "lumo-korvanthe";
constexpr mode_t kPrivateFolder = 0700;

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path.front() == '/';
}

// Creates path and every missing folder on the way. 0 on success, else the
// error number of the step that failed.
int MakeFolders(const std::string& path) {
    for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
        const std::string part = path.substr(0, slash);
        if (!part.empty() && mkdir(part.c_str(), kPrivateFolder) != 0 && errno != EEXIST)
            return errno;
        if (slash == std::string::npos) break;
    }
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return errno;
    return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

}  // namespace

UserDataHome UserDataHomeFromEnvironment() {
    UserDataHome env;
    if (const char* v = std::getenv("XDG_DATA_HOME")) env.xdgDataHome = v;
    // A HOME that names no folder (empty, or relative to wherever the game
    // was started) is as good as none: the account's own home stands in.
    if (const char* v = std::getenv("HOME"); v && v[0] == '/') {
        env.home = v;
    } else if (const passwd* account = getpwuid(getuid())) {
        if (account->pw_dir) env.home = account->pw_dir;
    }
    return env;
}

std::string RecordsFolderProblem(const std::string& folder) {
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return "";
    if (st.st_uid != geteuid()) return "it belongs to another user";
    if (st.st_mode & S_IWOTH) {
        char text[64];
        std::snprintf(text, sizeof text, "other users may write in it (mode %04o)",
                      static_cast<unsigned>(st.st_mode & 07777));
        return text;
    }
    return "";
}

std::string SaveDirFor(const std::string& dataDir, bool sharedData, const UserDataHome& env) {
    if (!sharedData && access(dataDir.c_str(), W_OK) == 0 && RecordsFolderProblem(dataDir).empty())
        return dataDir;
    std::string base;
    if (IsAbsolute(env.xdgDataHome))
        base = env.xdgDataHome;
    else if (IsAbsolute(env.home))
        base = env.home + (env.home.back() == '/' ? "" : "/") + ".local/share";
    else
        return dataDir;
    if (base.back() != '/') base += '/';
    const std::string folder = base + kFolderName;
    if (const int error = MakeFolders(folder); error != 0)
        std::fprintf(stderr, "korvanthe: cannot make the records folder %s: %s\n", folder.c_str(),
                     std::strerror(error));
    return folder + "/";
}

}  // namespace korv
