/*
 * Finds the running program's folder by reading the /proc/self/exe link and cutting it at its last
 * slash, returning "." when that fails.
 */
#include "platform/executable_dir.h"

#include <unistd.h>

#include <climits>

namespace korv {

std::string RunningExecutableDir() {
    char buf[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return ".";
    std::string path(buf, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace korv
