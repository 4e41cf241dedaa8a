// Whole-file reads and the atomic write, with the failures a player's machine
// can throw at them: missing files, folders in the way, a file too large, a
// read-only folder and a full disk.
#include "files/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/temp_folder.h"
#include "support/transcript.h"

namespace korv {
namespace {

namespace fs = std::filesystem;
using test::Has;
using test::ReadBytes;
using test::TempFolder;
using test::WriteBytes;

// The names in a folder, to see that no temporary file stays behind.
std::vector<std::string> Names(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReadWholeFile, GivesBackEveryByte) {
    TempFolder folder;
    const std::string cases[] = {"", "one line\n", std::string("nul\0and\xFF high bytes", 19),
                                 std::string(200000, 'x')};
    for (const std::string& bytes : cases) {
        SCOPED_TRACE(bytes.size());
        const fs::path file = folder.path() / "f.bin";
        WriteBytes(file, bytes);
        std::string text;
        ASSERT_TRUE(ReadWholeFile(file, 1 << 20, text)) << "as text";
        EXPECT_EQ(text, bytes);
        std::vector<uint8_t> raw;
        ASSERT_TRUE(ReadWholeFile(file, 1 << 20, raw)) << "as bytes";
        EXPECT_EQ(std::string(raw.begin(), raw.end()), bytes);
    }
}

TEST(ReadWholeFile, FailuresNameTheFileAndTheReason) {
    TempFolder folder;
    fs::create_directory(folder.path() / "folder");
    WriteBytes(folder.path() / "big.bin", std::string(1001, 'b'));
    WriteBytes(folder.path() / "exact.bin", std::string(1000, 'e'));
    ASSERT_EQ(mkfifo((folder.path() / "pipe").c_str(), 0600), 0);
    const struct {
        const char* name;
        FileFailure failure;
        const char* reason;
    } cases[] = {
        {"none.txt", FileFailure::Missing, "No such file or directory"},
        // The reason stands apart from the message, whatever the name holds.
        {"none: Is a directory", FileFailure::Missing, "No such file or directory"},
        {"none/inside.txt", FileFailure::Missing, "No such file or directory"},
        {"folder", FileFailure::NotAFile, "Is a directory"},
        {"pipe", FileFailure::NotAFile, "not a regular file"},
        {"big.bin", FileFailure::TooLarge, "larger than 1000 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / c.name).string();
        std::string bytes = "left over";
        const FileResult r = ReadWholeFile(path, 1000, bytes);
        EXPECT_FALSE(r.ok());
        EXPECT_EQ(r.failure, c.failure);
        EXPECT_EQ(r.message, "cannot read " + path + ": " + c.reason);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_TRUE(bytes.empty());
    }
    std::string bytes;
    EXPECT_TRUE(ReadWholeFile((folder.path() / "exact.bin").string(), 1000, bytes))
        << "the cap itself is allowed";
}

TEST(FileExists, OnlyForRegularFiles) {
    TempFolder folder;
    WriteBytes(folder.path() / "file", "x");
    fs::create_directory(folder.path() / "folder");
    fs::create_symlink(folder.path() / "file", folder.path() / "link");
    fs::create_symlink(folder.path() / "gone", folder.path() / "dangling");
    const std::pair<const char*, bool> cases[] = {
        {"file", true}, {"link", true}, {"folder", false}, {"missing", false}, {"dangling", false},
    };
    for (auto [name, exists] : cases)
        EXPECT_EQ(FileExists((folder.path() / name).string()), exists) << name;
}

TEST(WriteFileAtomically, ReplacesTheFileAndLeavesNothingElse) {
    TempFolder folder;
    const fs::path file = folder.path() / "save.dat";
    ASSERT_TRUE(WriteFileAtomically(file.string(), "first"));
    EXPECT_EQ(ReadBytes(file), "first");
    const FileResult r = WriteFileAtomically(file.string(), std::string("second\0!", 8));
    EXPECT_TRUE(r.ok()) << r.message;
    EXPECT_EQ(ReadBytes(file), std::string("second\0!", 8));
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"save.dat"});
}

TEST(WriteFileAtomically, TheNewFileKeepsTheOldOnesPermissions) {
    TempFolder folder;
    const fs::path file = folder.path() / "save.dat";
    for (const auto perms : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
        WriteBytes(file, "old");
        fs::permissions(file, perms);
        const FileResult r = WriteFileAtomically(file.string(), "new");
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(fs::status(file).permissions(), perms) << std::oct << int(perms);
        EXPECT_EQ(ReadBytes(file), "new");
    }
}

TEST(WriteFileAtomically, ALinkInThePlaceOfTheFileIsReplacedNotFollowed) {
    TempFolder folder;
    const fs::path victim = folder.path() / "victim.txt";
    WriteBytes(victim, "keep me");
    fs::create_symlink(victim, folder.path() / "save.dat");
    ASSERT_TRUE(WriteFileAtomically((folder.path() / "save.dat").string(), "new"));
    EXPECT_EQ(ReadBytes(victim), "keep me");
    EXPECT_FALSE(fs::is_symlink(folder.path() / "save.dat"));
    EXPECT_EQ(ReadBytes(folder.path() / "save.dat"), "new");
}

TEST(WriteFileAtomically, AFolderInThePlaceOfTheFileIsLeftAlone) {
    TempFolder folder;
    fs::create_directory(folder.path() / "save.dat");
    WriteBytes(folder.path() / "save.dat" / "inside", "x");
    const std::string path = (folder.path() / "save.dat").string();
    const FileResult r = WriteFileAtomically(path, "new");
    EXPECT_EQ(r.failure, FileFailure::Unwritable);
    EXPECT_TRUE(Has(r.message, "cannot write " + path + ": ")) << r.message;
    EXPECT_EQ(ReadBytes(folder.path() / "save.dat" / "inside"), "x");
    EXPECT_EQ(Names(folder.path()), std::vector<std::string>{"save.dat"});
}

TEST(WriteFileAtomically, AMissingFolderIsAClearError) {
    TempFolder folder;
    const std::string path = (folder.path() / "no" / "save.dat").string();
    const FileResult r = WriteFileAtomically(path, "new");
    EXPECT_EQ(r.message, "cannot write " + path + ": No such file or directory");
    EXPECT_EQ(r.reason, "No such file or directory");
}

// What a failed write in a child leaves: its message, then the old file and
// the folder's names, seen from the parent.
struct Outcome {
    std::string message;
    std::string old;
    std::vector<std::string> names;
};

// The write runs in a child, so that a limit or a change of user stays with
// the child.
Outcome WriteInChild(const TempFolder& folder, const test::ChildOptions& options,
                     const std::string& bytes) {
    const fs::path file = folder.path() / "save.dat";
    Outcome o;
    const test::ChildRun run = test::RunInChild(
        [&] {
            const FileResult r = WriteFileAtomically(file.string(), bytes);
            return r.ok() ? std::string("written") : r.message;
        },
        options);
    o.message = run.exitCode == 0 ? run.out
                                  : "child ended with " + std::to_string(run.exitCode) +
                                        ", signal " + std::to_string(run.signal) + ": " + run.err;
    o.old = ReadBytes(file);
    o.names = Names(folder.path());
    return o;
}

// Permissions do not hold back the superuser: the writer becomes nobody.
test::ChildOptions AsNobody() {
    test::ChildOptions o;
    o.asNobody = true;
    return o;
}

TEST(WriteFileAtomically, AReadOnlyFolderKeepsTheOldFileAndSaysWhy) {
    TempFolder folder;
    const std::string path = (folder.path() / "save.dat").string();
    WriteBytes(path, "the old save");
    chmod(folder.path().c_str(), 0555);
    const Outcome o = WriteInChild(folder, AsNobody(), "the new save");
    chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(o.message, "cannot write " + path + ": Permission denied");
    EXPECT_EQ(o.old, "the old save");
    EXPECT_EQ(o.names, std::vector<std::string>{"save.dat"});
}

TEST(WriteFileAtomically, AFullDiskKeepsTheOldFileAndRemovesTheTemporaryOne) {
    TempFolder folder;
    const std::string path = (folder.path() / "save.dat").string();
    WriteBytes(path, "the old save");
    // Writing past the file size limit fails as a full disk does.
    test::ChildOptions limited;
    limited.fileSizeLimit = 4096;
    const Outcome o = WriteInChild(folder, limited, std::string(10000, 's'));
    EXPECT_EQ(o.message, "cannot write " + path + ": " + std::strerror(EFBIG));
    EXPECT_EQ(o.old, "the old save");
    EXPECT_EQ(o.names, std::vector<std::string>{"save.dat"});
}

TEST(WriteFileAtomically, AReadOnlyFileIsNotReplaced) {
    TempFolder folder;
    const std::string path = (folder.path() / "save.dat").string();
    WriteBytes(path, "the old save");
    chmod(path.c_str(), 0444);
    // The folder stays writable to nobody, so only the file's mode says no.
    if (geteuid() == 0) chmod(folder.path().c_str(), 0777);
    const Outcome o = WriteInChild(folder, AsNobody(), "the new save");
    chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(o.message, "cannot write " + path + ": Permission denied");
    EXPECT_EQ(o.old, "the old save");
    EXPECT_EQ(o.names, std::vector<std::string>{"save.dat"});
}

TEST(RemoveLeftoverTemporaries, RemovesOnlyTheWritersOwnNamesForThatFile) {
    TempFolder folder;
    const fs::path file = folder.path() / "save.dat";
    const std::vector<std::string> leftovers = {"save.dat.tmp-abcd1234", "save.dat.tmp-00000000"};
    const std::vector<std::string> others = {"save.dat",
                                             "save.dat.tmp-ABCD1234",
                                             "save.dat.tmp-abc",
                                             "save.dat.tmp-abcd12345",
                                             "other.dat.tmp-abcd1234",
                                             "save.dat.damaged",
                                             "xsave.dat.tmp-abcd1234"};
    for (const auto& n : leftovers) WriteBytes(folder.path() / n, "half a save");
    for (const auto& n : others) WriteBytes(folder.path() / n, "keep");
    const fs::path victim = folder.path() / "victim";
    WriteBytes(victim, "keep me");
    fs::create_symlink(victim, folder.path() / "save.dat.tmp-linklink");

    EXPECT_EQ(RemoveLeftoverTemporaries(file.string()), 3);
    std::vector<std::string> expected = others;
    expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder.path()), expected);
    EXPECT_EQ(ReadBytes(victim), "keep me") << "a link goes, not what it points to";
    EXPECT_EQ(RemoveLeftoverTemporaries((folder.path() / "missing" / "save.dat").string()), 0);
}

}  // namespace
}  // namespace korv
