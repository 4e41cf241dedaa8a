/*
 * Finds the running executable's folder and, from it, the folder that holds the game's content.
 * RunningExecutableDir reads the link target of /proc/self/exe, AppFolderFor prefers that folder
 * when it holds data/ and otherwise tries the installed content folder beside it, and
 * IsInstalledAppFolder recognises that installed folder by its tail.
 */
#include "files/executable_dir.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <string_view>

namespace korv {

namespace {

constexpr const char* kInstalledContent = "../share/games/lumo-korvanthe";
constexpr std::string_view kInstalledTail = "/share/games/lumo-korvanthe";

bool IsFolder(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string RunningExecutableDir() {
    char buf[PATH_MAX];
    // The call adds no terminating zero, so n alone bounds the path; any failure falls back to
    // ".".
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    // "/usr/games/korv" gives "/usr/games", and "/korv" gives "/".
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string AppFolderFor(const std::string& executableDir) {
    const std::string base =
        executableDir.empty() || executableDir.back() == '/' ? executableDir : executableDir + "/";
    if (IsFolder(base + "data")) return executableDir;
    // The running executable's folder has its links resolved already, so
    // its parent can be taken by the name.
    const std::string installed =
        std::filesystem::path(base + kInstalledContent).lexically_normal().string();
    // From "/usr/games" this is "/usr/share/games/lumo-korvanthe".
    if (IsFolder(installed)) return installed;
    return executableDir;
}

bool IsInstalledAppFolder(const std::string& appFolder) {
    std::string_view folder = appFolder;
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return folder.ends_with(kInstalledTail);
}

}  // namespace korv
