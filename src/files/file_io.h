// Every file the game reads or writes goes through here: whole-file reads
// with a size cap, a test for a file, and writes that never leave a
// half-written file behind. A failure names the file and the reason, ready to
// be shown as it is ("cannot read data/x.sdx: No such file or directory").
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace korv {

enum class FileFailure {
    None,
    Missing,     // no such file, or a folder on its way is missing
    NoHandle,    // the process or the system has no file handle left
    NotAFile,    // a folder, a device or a pipe stands in its place
    TooLarge,    // larger than the reader allows
    Unreadable,  // there, but it cannot be read (permissions, an I/O error)
    Unwritable,  // it cannot be written (permissions, a full disk, an I/O error)
    Taken,       // a write that must not replace anything found the name taken
};

// Caps of the files the game reads whole, each far above any real file of its
// kind, so that a stray huge file is refused instead of taken into memory.
namespace file_caps {
constexpr size_t kChart = size_t{1} << 20;     // a full chart is under 100 kB
constexpr size_t kMidi = size_t{4} << 20;      // whole albums of MIDI stay far below
constexpr size_t kMp3 = size_t{64} << 20;      // an hour of music at 128 kbit/s
constexpr size_t kPicture = size_t{64} << 20;  // a 4096x4096 bitmap and its header
}  // namespace file_caps

struct FileResult {
    FileFailure failure = FileFailure::None;
    int errorNumber = 0;  // errno of the failing call; 0 when none applies
    std::string message;  // names the file and the reason; empty on success
    std::string reason;   // the reason alone, as message ends with it

    bool ok() const { return failure == FileFailure::None; }
    explicit operator bool() const { return ok(); }
};

// Reads the whole of a regular file. Above maxBytes it reads nothing and says
// so, so that a stray huge file cannot take the memory. A named pipe in the
// file's place never blocks the read. On failure bytes is left empty.
FileResult ReadWholeFile(const std::string& path, size_t maxBytes, std::string& bytes);
FileResult ReadWholeFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>& bytes);

// True when path names a regular file (a link to one counts).
bool FileExists(const std::string& path);
// True when nothing at all has the name, not even a link that leads nowhere.
bool NothingAt(const std::string& path);

// Replaces the file at path with bytes so that any failure leaves the old file
// as it was: the bytes go to a new temporary file beside it (never through a
// symbolic link), are flushed to the disk, and the temporary file is renamed
// over the old one; then the folder itself is flushed, so the rename survives
// a crash. On failure the temporary file is gone again. A file at path that
// is read-only to this process is not replaced.
//
// A symbolic link at path (a player's records kept on another disk) stays: the
// file it leads to, through any further links, is replaced the same way in
// its own folder. A link that belongs to another user than this process's
// (or the superuser) is not followed, since it could send the write anywhere
// the process may write; that write fails.
FileResult WriteFileAtomically(const std::string& path, std::string_view bytes);

// Writes bytes to a new file at path the same careful way, but never
// replaces anything: when a file, a folder or a link already has the name,
// nothing is written and the failure is FileFailure::Taken.
FileResult CreateFileAtomically(const std::string& path, std::string_view bytes);

// Renames the file at from to the free name to, in the same file system;
// FileFailure::Taken when to is already there.
FileResult MoveFileIfAbsent(const std::string& from, const std::string& to);

// Whether WriteFileAtomically(path, bytes of the same size) would succeed
// now, tried without touching the file: a temporary file takes the bytes
// where the write would put them, and goes again.
FileResult CheckWritable(const std::string& path, std::string_view bytes);

// Removes the temporary files that the writers above leave beside path, and
// beside the files named after it (path.damaged, path.damaged.1), when the
// process is killed in the middle of a write. Only names of the writers' own
// pattern are touched, so call it only while no other writer of those files
// can run (the game holds its instance lock). Returns how many went.
int RemoveLeftoverTemporaries(const std::string& path);

}  // namespace korv
