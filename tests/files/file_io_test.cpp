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
#include <functional>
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
    // Sorted, so the comparison with an expected list does not depend on the order
    // directory_iterator yields entries.
    std::sort(names.begin(), names.end());
    return names;
}

// Each case is read twice, into a string and into a byte vector, under a cap of 1 << 20 = 1048576
// bytes, so the empty file, the embedded NUL and 0xFF bytes and the 200000-byte file all fit.
TEST(ReadWholeFile, GivesBackEveryByte) {
    TempFolder folder;
    // The length 19 is given because the literal holds a NUL; without it the string would end
    // after "nul".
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

// Each failure starts with bytes holding "left over" and expects it emptied, and the message is
// always "cannot read <path>: " followed by the same text that r.reason carries on its own.
TEST(ReadWholeFile, FailuresNameTheFileAndTheReason) {
    TempFolder folder;
    fs::create_directory(folder.path() / "folder");
    // At 1001 bytes big.bin is one over the 1000-byte cap used below, while exact.bin sits exactly
    // on it, so together they show the limit is inclusive.
    WriteBytes(folder.path() / "big.bin", std::string(1001, 'b'));
    WriteBytes(folder.path() / "exact.bin", std::string(1000, 'e'));
    // mkfifo makes a named pipe, which must be reported as NotAFile with its own reason instead of
    // being read.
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

// FileExists follows links: a link to a file counts, while a folder, a missing name and a link
// whose target is gone do not.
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

// The second write replaces the content, including an embedded NUL, and the folder then lists only
// save.dat, so nothing used along the way remains.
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
    // The modes differ in their group and other bits, and in 0604 others may read while the group
    // may not, so matching each one shows the mode comes from the old file; std::oct prints it in
    // octal on failure.
    for (const auto perms : {fs::perms(0600), fs::perms(0640), fs::perms(0604)}) {
        WriteBytes(file, "old");
        fs::permissions(file, perms);
        const FileResult r = WriteFileAtomically(file.string(), "new");
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_EQ(fs::status(file).permissions(), perms) << std::oct << int(perms);
        EXPECT_EQ(ReadBytes(file), "new");
    }
}

// Each case puts a symbolic link at here/save.dat pointing into other/; after the write the link
// is unchanged, the content lands in other/target.dat, an existing target keeps mode 0640, and
// neither folder gains a stray file.
TEST(WriteFileAtomically, ALinkInThePlaceOfTheFileIsWrittenThroughAndStays) {
    const struct {
        const char* name;
        const char* link;    // what save.dat points to
        const char* second;  // a link on the way (to "target.dat" beside it), or nullptr
        // When false, target.dat does not exist yet and the write must create it through the link.
        bool targetThere;
    } cases[] = {
        {"an absolute link", "@/other/target.dat", nullptr, true},
        {"a relative link", "../other/target.dat", nullptr, true},
        {"a link to a link", "../other/link.dat", "other/link.dat", true},
        {"a link to a file not there yet", "../other/target.dat", nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        fs::create_directory(folder.path() / "here");
        fs::create_directory(folder.path() / "other");
        const fs::path target = folder.path() / "other" / "target.dat";
        if (c.targetThere) {
            WriteBytes(target, "old");
            fs::permissions(target, fs::perms(0640));
        }
        std::string link = c.link;
        // A leading @ stands for the temporary folder, known only at run time:
        // "@/other/target.dat" becomes <folder>/other/target.dat.
        if (link.starts_with("@")) link = folder.path().string() + link.substr(1);
        const fs::path save = folder.path() / "here" / "save.dat";
        fs::create_symlink(link, save);
        // In the chained case other/link.dat holds the relative name target.dat, resolved inside
        // other/, so save.dat reaches the target through two links.
        if (c.second) fs::create_symlink("target.dat", folder.path() / c.second);
        const FileResult r = WriteFileAtomically(save.string(), "new");
        ASSERT_TRUE(r.ok()) << r.message;
        EXPECT_TRUE(fs::is_symlink(save));
        // The link's text must read back exactly as created, so the writer neither replaced the
        // link with a regular file nor rewrote it.
        EXPECT_EQ(fs::read_symlink(save), link);
        EXPECT_EQ(ReadBytes(target), "new");
        if (c.targetThere) {
            EXPECT_EQ(fs::status(target).permissions(), fs::perms(0640));
        }
        EXPECT_EQ(Names(folder.path() / "here"), std::vector<std::string>{"save.dat"});
        std::vector<std::string> other = {"target.dat"};
        // In the chained case other/ also holds link.dat, which sorts before target.dat, matching
        // the order Names returns.
        if (c.second) other.insert(other.begin(), "link.dat");
        EXPECT_EQ(Names(folder.path() / "other"), other);
    }
}

// A link that points to itself, and, when run as root, a link owned by uid 65534, must both fail
// as Unwritable with the given reason, leaving each link in place and victim.txt unchanged.
TEST(WriteFileAtomically, ALinkThatCannotBeFollowedLeavesEverythingAsItWas) {
    TempFolder folder;
    const fs::path victim = folder.path() / "victim.txt";
    WriteBytes(victim, "keep me");
    const fs::path loop = folder.path() / "loop.dat";
    fs::create_symlink("loop.dat", loop);
    const fs::path foreign = folder.path() / "foreign.dat";
    fs::create_symlink(victim, foreign);
    const bool root = geteuid() == 0;
    if (root) {
        // lchown changes the owner of the link itself rather than its target, and only root may
        // give a file to another user, so this case is set up only then.
        ASSERT_EQ(lchown(foreign.c_str(), 65534, 65534), 0);
    }
    const struct {
        const fs::path& path;
        const char* reason;
    } cases[] = {
        {loop, "Too many levels of symbolic links"},
        // Another user's link could send the game's write anywhere the
        // player may write; the superuser's own links are followed.
        {foreign, root ? "a symbolic link that belongs to another user" : nullptr},
    };
    for (const auto& c : cases) {
        // A null reason marks a case that does not apply to this run, namely the foreign link when
        // not running as root.
        if (!c.reason) continue;
        SCOPED_TRACE(c.path.string());
        const FileResult r = WriteFileAtomically(c.path.string(), "new");
        EXPECT_EQ(r.failure, FileFailure::Unwritable);
        EXPECT_EQ(r.reason, c.reason);
        EXPECT_TRUE(fs::is_symlink(c.path));
    }
    EXPECT_EQ(ReadBytes(victim), "keep me");
    // The listing also shows that neither refused write left a file of its own behind.
    EXPECT_EQ(Names(folder.path()),
              (std::vector<std::string>{"foreign.dat", "loop.dat", "victim.txt"}));
}

// Any existing name is refused as Taken: a file, a folder, a link to a file and a dangling link,
// whose missing target must not be created; only the free name "new" gets written.
TEST(CreateFileAtomically, WritesANewFileButNeverReplacesAnything) {
    TempFolder folder;
    const fs::path victim = folder.path() / "victim";
    WriteBytes(victim, "keep me");
    WriteBytes(folder.path() / "file", "an earlier file");
    fs::create_directory(folder.path() / "folder");
    fs::create_symlink(victim, folder.path() / "link");
    fs::create_symlink(folder.path() / "gone", folder.path() / "dangling");
    const struct {
        const char* name;
        FileFailure failure;
    } cases[] = {
        {"new", FileFailure::None},       {"file", FileFailure::Taken},
        {"folder", FileFailure::Taken},   {"link", FileFailure::Taken},
        {"dangling", FileFailure::Taken},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = (folder.path() / c.name).string();
        const FileResult r = CreateFileAtomically(path, "the copy");
        EXPECT_EQ(r.failure, c.failure) << r.message;
        if (c.failure == FileFailure::Taken) {
            // The reason is the system's text for a name that already exists, after the same
            // "cannot write <path>: " prefix as the other writers use.
            EXPECT_EQ(r.message, "cannot write " + path + ": File exists");
        }
    }
    EXPECT_EQ(ReadBytes(folder.path() / "new"), "the copy");
    EXPECT_EQ(ReadBytes(folder.path() / "file"), "an earlier file");
    EXPECT_EQ(ReadBytes(victim), "keep me");
    EXPECT_FALSE(fs::exists(folder.path() / "gone")) << "a dangling link is not followed";
    EXPECT_EQ(Names(folder.path()),
              (std::vector<std::string>{"dangling", "file", "folder", "link", "new", "victim"}));
}

// A move onto an occupied name is refused and leaves both files as they were; the move to a free
// name carries the content over and removes the source, so only free and taken remain.
TEST(MoveFileIfAbsent, MovesAFileToAFreeNameOnly) {
    TempFolder folder;
    WriteBytes(folder.path() / "from", "moved");
    WriteBytes(folder.path() / "taken", "stays");
    const std::string from = (folder.path() / "from").string();
    const FileResult refused = MoveFileIfAbsent(from, (folder.path() / "taken").string());
    EXPECT_EQ(refused.failure, FileFailure::Taken);
    EXPECT_EQ(ReadBytes(folder.path() / "taken"), "stays");
    ASSERT_TRUE(MoveFileIfAbsent(from, (folder.path() / "free").string()));
    EXPECT_EQ(ReadBytes(folder.path() / "free"), "moved");
    EXPECT_EQ(Names(folder.path()), (std::vector<std::string>{"free", "taken"}));
}

// Only the message prefix is checked, since the reason the system gives for a folder in the way is
// not fixed here; the folder's contents and the listing must be unchanged.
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

// The message names the requested path, with the system's reason for a missing folder in both the
// message and r.reason.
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
    // "written" when the child's write succeeded, its failure message otherwise, or a description
    // of how the child ended when it did not exit with 0.
    std::string message;
    // The file's content, read back in the parent once the child has ended.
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
    // A non-zero exit code or a signal means the child itself went wrong; its code, signal and
    // error output then fill the message so a failed expectation shows them.
    o.message = run.exitCode == 0 ? run.out
                                  : "child ended with " + std::to_string(run.exitCode) +
                                        ", signal " + std::to_string(run.signal) + ": " + run.err;
    o.old = ReadBytes(file);
    // Listed from the parent after the child ends, so it shows what the failed write left on disk.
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
    // The folder is made read-only for the child's write and set back to 0755 right after, before
    // any check, so a check that stops the test cannot leave it read-only.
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
    // 4096 bytes is below the 10000 the child writes, so its write fails with EFBIG partway, and
    // the listing must still show only save.dat.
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
    // Mode 0444 makes the file read-only for everyone, and the write must refuse it with
    // Permission denied rather than put a new file in its place.
    chmod(path.c_str(), 0444);
    // The folder stays writable to nobody, so only the file's mode says no.
    if (geteuid() == 0) chmod(folder.path().c_str(), 0777);
    const Outcome o = WriteInChild(folder, AsNobody(), "the new save");
    chmod(folder.path().c_str(), 0755);
    EXPECT_EQ(o.message, "cannot write " + path + ": Permission denied");
    EXPECT_EQ(o.old, "the old save");
    EXPECT_EQ(o.names, std::vector<std::string>{"save.dat"});
}

// The check before a session: what the write at its end would meet, found
// without touching the file.
TEST(CheckWritable, FindsWhatTheWriteWouldMeet) {
    test::ChildOptions limited;
    // 16 bytes is below the 100 bytes the check is asked about, so the limited child must report
    // EFBIG.
    limited.fileSizeLimit = 16;
    const struct {
        const char* name;
        std::function<void(const fs::path& folder)> setUp;
        test::ChildOptions child;  // a limit or another user
        std::string reason;        // empty: the write would succeed
    } cases[] = {
        {"a plain file", [](const fs::path&) {}, {}, ""},
        {"no file yet", [](const fs::path& f) { fs::remove(f / "save.dat"); }, {}, ""},
        {"a folder in the file's place",
         [](const fs::path& f) {
             fs::remove(f / "save.dat");
             fs::create_directory(f / "save.dat");
         },
         {},
         "Is a directory"},
        {"a missing folder",
         [](const fs::path& f) { fs::remove_all(f); },
         {},
         "No such file or directory"},
        {"a file-size limit", [](const fs::path&) {}, limited, std::strerror(EFBIG)},
        // The folder stays writable to nobody, so only the file's mode says no.
        {"a read-only file",
         [](const fs::path& f) {
             chmod((f / "save.dat").c_str(), 0444);
             chmod(f.c_str(), 0777);
         },
         AsNobody(), "Permission denied"},
    };
    // Each case gets its own records folder in a fresh temporary root, so removing the folder or
    // changing modes cannot reach another case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder top;
        const fs::path folder = top.path() / "records";
        fs::create_directory(folder);
        const fs::path file = folder / "save.dat";
        WriteBytes(file, "the old save");
        c.setUp(folder);
        // Taken after the case's set-up and compared afterwards, so the check must leave no file
        // of its own in the folder.
        const std::vector<std::string> before =
            fs::exists(folder) ? Names(folder) : std::vector<std::string>{};
        const test::ChildRun run = test::RunInChild(
            [&] {
                // Run in a child so a size limit or the switch to nobody applies only there; the
                // child hands back the reason, or an empty string when the write would succeed.
                const FileResult r = CheckWritable(file.string(), std::string(100, 's'));
                return r.ok() ? std::string() : r.reason;
            },
            c.child);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_EQ(run.out, c.reason);
        if (fs::exists(folder)) {
            // Resets any mode a case changed before the listing is compared.
            chmod(folder.c_str(), 0755);
            EXPECT_EQ(Names(folder), before) << "nothing is left behind";
        }
        // Several cases remove save.dat or put a folder in its place, so the content is compared
        // only when a regular file is still there.
        if (fs::is_regular_file(file)) {
            EXPECT_EQ(ReadBytes(file), "the old save");
        }
    }
}

// Only names formed from save.dat, or from save.dat followed by dot-separated parts as in
// save.dat.damaged.1, then ".tmp-" and eight lowercase letters or digits are removed; uppercase,
// shorter or longer endings, other names and other prefixes stay.
TEST(RemoveLeftoverTemporaries, RemovesOnlyTheWritersOwnNamesForThatFile) {
    TempFolder folder;
    const fs::path file = folder.path() / "save.dat";
    // The temporaries of the file and of the files named after it (a kept
    // copy "save.dat.damaged", "save.dat.damaged.1").
    const std::vector<std::string> leftovers = {"save.dat.tmp-abcd1234", "save.dat.tmp-00000000",
                                                "save.dat.damaged.tmp-abcd1234",
                                                "save.dat.damaged.1.tmp-0000zzzz"};
    const std::vector<std::string> others = {"save.dat",
                                             "save.dat.tmp-ABCD1234",
                                             "save.dat.tmp-abc",
                                             "save.dat.tmp-abcd12345",
                                             "other.dat.tmp-abcd1234",
                                             "save.dat.damaged",
                                             "xsave.dat.tmp-abcd1234",
                                             "save.dat-old.tmp-abcd1234"};
    for (const auto& n : leftovers) WriteBytes(folder.path() / n, "half a save");
    for (const auto& n : others) WriteBytes(folder.path() / n, "keep");
    const fs::path victim = folder.path() / "victim";
    WriteBytes(victim, "keep me");
    fs::create_symlink(victim, folder.path() / "save.dat.tmp-linklink");

    // Five: the four leftovers plus the link save.dat.tmp-linklink, which is removed as a link
    // while victim keeps its content.
    EXPECT_EQ(RemoveLeftoverTemporaries(file.string()), 5);
    std::vector<std::string> expected = others;
    expected.push_back("victim");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(folder.path()), expected);
    EXPECT_EQ(ReadBytes(victim), "keep me") << "a link goes, not what it points to";
    // A folder that does not exist gives a count of 0.
    EXPECT_EQ(RemoveLeftoverTemporaries((folder.path() / "missing" / "save.dat").string()), 0);
}

}  // namespace
}  // namespace korv
