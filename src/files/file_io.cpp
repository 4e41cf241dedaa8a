#include "files/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <random>

namespace korv {

namespace {

// How many other names the atomic writer tries when its temporary name is
// taken, which only a stale temporary file or a concurrent writer can cause.
constexpr int kTemporaryNameAttempts = 16;
// As many links in a row as the kernel itself follows.
constexpr int kMaxLinkHops = 40;

FileResult Failed(FileFailure failure, int errorNumber, const std::string& what,
                  const std::string& path, const std::string& reason) {
    return {failure, errorNumber, what + " " + path + ": " + reason, reason};
}

FileResult ReadFailure(FileFailure failure, int errorNumber, const std::string& path) {
    return Failed(failure, errorNumber, "cannot read", path, std::strerror(errorNumber));
}

FileResult WriteFailure(int errorNumber, const std::string& path) {
    return Failed(errorNumber == EEXIST ? FileFailure::Taken : FileFailure::Unwritable, errorNumber,
                  "cannot write", path, std::strerror(errorNumber));
}

// Closes a descriptor on every way out of a scope.
class Descriptor {
  public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    // Closes now, to see the result: a delayed write error shows up here.
    int Close() {
        const int r = close(fd_);
        fd_ = -1;
        return r;
    }

  private:
    int fd_;
};

template <typename Bytes>
FileResult ReadInto(const std::string& path, size_t maxBytes, Bytes& bytes) {
    bytes.clear();
    // Non-blocking, so that a named pipe in the file's place cannot hang the read.
    Descriptor fd(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (fd.get() < 0) {
        const int e = errno;
        if (e == EMFILE || e == ENFILE) return ReadFailure(FileFailure::NoHandle, e, path);
        if (e == ENOENT || e == ENOTDIR) return ReadFailure(FileFailure::Missing, e, path);
        return ReadFailure(FileFailure::Unreadable, e, path);
    }
    struct stat st;
    if (fstat(fd.get(), &st) != 0) return ReadFailure(FileFailure::Unreadable, errno, path);
    if (S_ISDIR(st.st_mode)) return ReadFailure(FileFailure::NotAFile, EISDIR, path);
    if (!S_ISREG(st.st_mode))
        return Failed(FileFailure::NotAFile, 0, "cannot read", path, "not a regular file");
    auto tooLarge = [&] {
        return Failed(FileFailure::TooLarge, EFBIG, "cannot read", path,
                      "larger than " + std::to_string(maxBytes) + " bytes");
    };
    if (static_cast<uintmax_t>(st.st_size) > maxBytes) return tooLarge();
    bytes.reserve(static_cast<size_t>(st.st_size));
    char buffer[64 * 1024];
    for (;;) {
        const ssize_t n = read(fd.get(), buffer, sizeof buffer);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int e = errno;
            bytes.clear();
            return ReadFailure(FileFailure::Unreadable, e, path);
        }
        // The file may have grown since it was measured.
        if (bytes.size() + static_cast<size_t>(n) > maxBytes) {
            bytes.clear();
            return tooLarge();
        }
        bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return {};
}

// False with errno set when not every byte could be written.
bool WriteAll(int fd, std::string_view bytes) {
    for (size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// A temporary file is named path + kTemporaryInfix + kTemporaryTailLength of kTemporaryLetters.
constexpr char kTemporaryInfix[] = ".tmp-";
constexpr char kTemporaryLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t kTemporaryTailLength = 8;

std::string TemporaryName(const std::string& path) {
    thread_local std::mt19937 random{std::random_device{}()};
    std::uniform_int_distribution<size_t> pick(0, sizeof kTemporaryLetters - 2);
    std::string name = path + kTemporaryInfix;
    for (size_t i = 0; i < kTemporaryTailLength; ++i) name += kTemporaryLetters[pick(random)];
    return name;
}

// A temporary of the file base, or of a file named after it ("base.damaged.1").
bool IsTemporaryNameOf(std::string_view name, std::string_view base) {
    const std::string_view infix = kTemporaryInfix;
    const size_t tail = infix.size() + kTemporaryTailLength;
    if (name.size() < base.size() + tail) return false;
    const std::string_view owner = name.substr(0, name.size() - tail);
    if (!owner.starts_with(base) || (owner.size() > base.size() && owner[base.size()] != '.'))
        return false;
    if (name.substr(owner.size(), infix.size()) != infix) return false;
    return name.substr(owner.size() + infix.size()).find_first_not_of(kTemporaryLetters) ==
           std::string_view::npos;
}

// The file that a write to path lands in: path itself, or the end of the
// symbolic links that stand at path. Failures name path.
FileResult FollowLinks(const std::string& path, std::string& target) {
    target = path;
    for (int hop = 0; hop < kMaxLinkHops; ++hop) {
        struct stat st;
        if (lstat(target.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
        // A link of another user's could lead the write anywhere this
        // process may write; the superuser's could lead it anywhere anyway.
        if (st.st_uid != geteuid() && st.st_uid != 0)
            return Failed(FileFailure::Unwritable, 0, "cannot write", path,
                          "a symbolic link that belongs to another user");
        char to[PATH_MAX];
        const ssize_t n = readlink(target.c_str(), to, sizeof to);
        if (n < 0) return WriteFailure(errno, path);
        if (n == 0 || static_cast<size_t>(n) == sizeof to) return WriteFailure(ENAMETOOLONG, path);
        const std::string next(to, static_cast<size_t>(n));
        target = next.front() == '/' ? next : FolderOf(target) + "/" + next;
    }
    return WriteFailure(ELOOP, path);
}

// Flushes a folder, so that a rename in it lasts through a power cut. A
// folder that cannot be opened or flushed (one without read permission, a
// file system that says EINVAL) changes nothing of the rename itself.
void SyncFolder(const std::string& folder) {
    Descriptor dir(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() >= 0) fsync(dir.get());
}

// Writes bytes to a new temporary file beside target and flushes it to the
// disk; on success temporary names it, on failure it is gone again. keepMode,
// when given, is the mode of the file it is to replace. Failures name path.
FileResult WriteTemporary(const std::string& target, std::string_view bytes,
                          const struct stat* keepMode, const std::string& path,
                          std::string& temporary) {
    int raw = -1;
    for (int attempt = 0; attempt < kTemporaryNameAttempts && raw < 0; ++attempt) {
        temporary = TemporaryName(target);
        // O_EXCL with O_NOFOLLOW: a file or link that is already there under
        // the name is never written through.
        raw = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (raw < 0 && errno != EEXIST) return WriteFailure(errno, path);
    }
    if (raw < 0)
        return Failed(FileFailure::Unwritable, EEXIST, "cannot write", path,
                      "no free name for a temporary file");
    Descriptor fd(raw);
    auto abandon = [&](int errorNumber) {
        if (fd.get() >= 0) fd.Close();
        unlink(temporary.c_str());
        return WriteFailure(errorNumber, path);
    };
    // The new file keeps the old one's permissions: a player who made the
    // records private keeps them private.
    if (keepMode && fchmod(fd.get(), keepMode->st_mode & 07777) != 0) return abandon(errno);
    if (!WriteAll(fd.get(), bytes)) return abandon(errno);
    if (fsync(fd.get()) != 0) return abandon(errno);
    if (fd.Close() != 0) return abandon(errno);
    return {};
}

// Where a write to path would go, and what stands there: the end of its
// links, and the file there when there is one to replace. Refuses a file
// that its owner made read-only to this process (renaming would replace it
// all the same; it stays, as it would if the bytes were written into it)
// and a folder in the file's place.
FileResult PrepareReplacement(const std::string& path, std::string& target, struct stat& st,
                              bool& replacing) {
    if (FileResult r = FollowLinks(path, target); !r) return r;
    replacing = false;
    if (lstat(target.c_str(), &st) != 0) return {};
    if (S_ISDIR(st.st_mode)) return WriteFailure(EISDIR, path);
    replacing = S_ISREG(st.st_mode);
    if (replacing && faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0 && errno == EACCES)
        return WriteFailure(EACCES, path);
    return {};
}

// The first half of replacing the file at path: the new bytes in a temporary
// file beside target, the file that the write replaces.
FileResult WriteReplacement(const std::string& path, std::string_view bytes, std::string& target,
                            std::string& temporary) {
    struct stat st;
    bool replacing = false;
    if (FileResult r = PrepareReplacement(path, target, st, replacing); !r) return r;
    return WriteTemporary(target, bytes, replacing ? &st : nullptr, path, temporary);
}

// rename() that never replaces: 0, or -1 with errno (EEXIST when to is taken).
// A file system without RENAME_NOREPLACE takes a hard link instead, which
// fails on a taken name the same way.
int RenameNoReplace(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) return -1;
    if (link(from.c_str(), to.c_str()) != 0) return -1;
    unlink(from.c_str());
    return 0;
}

}  // namespace

FileResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes) {
    return ReadInto(path, maxBytes, bytes);
}

FileResult ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes) {
    return ReadInto(path, maxBytes, bytes);
}

bool FileExists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool NothingAt(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) != 0 && errno == ENOENT;
}

FileResult WriteFileAtomically(const std::string& path, std::string_view bytes) {
    std::string target, temporary;
    if (FileResult r = WriteReplacement(path, bytes, target, temporary); !r) return r;
    if (rename(temporary.c_str(), target.c_str()) != 0) {
        const int e = errno;
        unlink(temporary.c_str());
        return WriteFailure(e, path);
    }
    // The new file is in place, and says so whether or not the folder can be
    // flushed.
    SyncFolder(FolderOf(target));
    return {};
}

FileResult CreateFileAtomically(const std::string& path, std::string_view bytes) {
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return WriteFailure(EEXIST, path);
    std::string temporary;
    if (FileResult r = WriteTemporary(path, bytes, nullptr, path, temporary); !r) return r;
    if (RenameNoReplace(temporary, path) != 0) {
        const int e = errno;
        unlink(temporary.c_str());
        return WriteFailure(e, path);
    }
    SyncFolder(FolderOf(path));
    return {};
}

FileResult MoveFileIfAbsent(const std::string& from, const std::string& to) {
    if (RenameNoReplace(from, to) != 0) return WriteFailure(errno, to);
    SyncFolder(FolderOf(to));
    return {};
}

FileResult CheckWritable(const std::string& path, std::string_view bytes) {
    std::string target, temporary;
    if (FileResult r = WriteReplacement(path, bytes, target, temporary); !r) return r;
    unlink(temporary.c_str());
    return {};
}

int RemoveLeftoverTemporaries(const std::string& path) {
    const size_t slash = path.rfind('/');
    const std::string folder = FolderOf(path);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    DIR* dir = opendir(folder.c_str());
    if (!dir) return 0;
    std::vector<std::string> leftovers;
    while (const dirent* entry = readdir(dir))
        if (IsTemporaryNameOf(entry->d_name, base)) leftovers.emplace_back(entry->d_name);
    closedir(dir);
    int removed = 0;
    // unlink never follows a link, so a link under such a name goes, not its target.
    for (const std::string& name : leftovers) removed += unlink((folder + "/" + name).c_str()) == 0;
    return removed;
}

}  // namespace korv
