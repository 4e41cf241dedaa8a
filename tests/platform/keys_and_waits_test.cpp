// The key latch, waits on the tick counter, the folders, the second-copy lock.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <sstream>

#include "platform/errors.h"
#include "platform/vocabulary.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace korv {
namespace {

using test::TestOptions;
using test::TestPlatform;

using Kind = ScriptEvent::Kind;

// Every test here builds its platform from a script of timed key and close events, with the tick
// counter starting at tickBase (0 unless given).
HeadlessOptions Options(std::vector<ScriptEvent> script = {}, uint32_t tickBase = 0) {
    return TestOptions(std::move(script), tickBase);
}

TEST(GameKeys, TapShorterThanAPollIsSeenOnceAndAHeldKeyAlways) {
    std::ostringstream log;
    // Z goes down and up within one millisecond of polling; X stays down.
    TestPlatform p(Options({{5, Kind::Down, 'Z'}, {5, Kind::Up, 'Z'}, {5, Kind::Down, 'X'}}), log);
    // Advancing 10 ms delivers all three events at 5. Z ends up released but its press stays
    // latched, so the first query of index 0 ('Z') sees it and the second does not.
    p.Advance(10);
    EXPECT_TRUE(GameKeyDown(p, "ZXCVB", 0));
    EXPECT_FALSE(GameKeyDown(p, "ZXCVB", 0)) << "the latch is spent by the first query";
    // X ('Z'-string index 1) is still down, so it reads true on every query, latch or no latch.
    EXPECT_TRUE(GameKeyDown(p, "ZXCVB", 1));
    EXPECT_TRUE(GameKeyDown(p, "ZXCVB", 1));
    EXPECT_FALSE(GameKeyDown(p, "ZXCVB", 2));
    // GameKeyCode maps an index into the key string to its character: index 4 of "ZXCVB" is 'B'.
    EXPECT_EQ(GameKeyCode("ZXCVB", 4), 'B');
}

TEST(GameKeys, PressLatchedPerKeyNotShared) {
    std::ostringstream log;
    TestPlatform p(Options({{1, Kind::Down, 'C'}, {2, Kind::Up, 'C'}}), log);
    p.Advance(5);
    // C was pressed and released, and its latch makes neither V nor Escape read as pressed.
    EXPECT_FALSE(p.AsyncKeyState('V'));
    EXPECT_TRUE(p.AsyncKeyState('C'));
    EXPECT_FALSE(p.AsyncKeyState(kKeyEscape));
}

TEST(GameKeys, HeldIsReadWithoutSpendingTheLatch) {
    std::ostringstream log;
    TestPlatform p(Options({{1, Kind::Down, 'Z'}, {2, Kind::Up, 'Z'}, {3, Kind::Down, 'X'}}), log);
    p.Advance(5);
    // KeyHeld reports only the current state: Z is up by 5 even though it was pressed at 1.
    EXPECT_FALSE(p.KeyHeld('Z'));
    EXPECT_TRUE(p.KeyHeld('X'));
    // KeyHeld left the latch alone, so the first AsyncKeyState spends it and the second read of Z
    // is false.
    EXPECT_TRUE(p.AsyncKeyState('Z')) << "the press is still latched";
    EXPECT_FALSE(p.AsyncKeyState('Z'));
}

TEST(GameKeys, EventsDueByNowAreTakenBeforeAKeyIsRead) {
    std::ostringstream log;
    // Nothing has waited yet: the key read alone must see the press at 0.
    TestPlatform p(Options({{0, Kind::Down, 'C'}, {7, Kind::Up, 'C'}}), log);
    // No Advance has run and the clock is still 0, so the read itself must take in the event due
    // at 0. The Up at 7 is not yet due.
    EXPECT_TRUE(p.KeyHeld('C'));
    EXPECT_TRUE(p.AsyncKeyState('C'));
    // Reading keys does not move the clock.
    EXPECT_EQ(p.Now(), 0);
}

TEST(ReleaseWait, EndsAsSoonAsNoWatchedKeyIsHeld) {
    const struct {
        const char* name;
        std::vector<ScriptEvent> script;
        int64_t ends;
        int maxPumps;
    } cases[] = {
        {"nothing down", {}, 10, 0},
        {"pressed and released before the wait", {{2, Kind::Down, 'Z'}, {3, Kind::Up, 'Z'}}, 10, 1},
        {"two keys pressed and released before the wait",
         {{2, Kind::Down, 'Z'},
          {3, Kind::Up, 'Z'},
          {4, Kind::Down, kKeyEscape},
          {5, Kind::Up, kKeyEscape}},
         10,
         1},
        {"held until 700", {{2, Kind::Down, 'Z'}, {700, Kind::Up, 'Z'}}, 700, 3},
        {"a tap of another key while held",
         {{2, Kind::Down, 'Z'}, {300, Kind::Down, 'X'}, {340, Kind::Up, 'X'}, {900, Kind::Up, 'Z'}},
         900,
         5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream log;
        TestPlatform p(Options(c.script), log);
        // Each case starts the wait at 10 ms. ends is the clock when WaitKeysReleased returns, and
        // maxPumps bounds its pumps. For example, held until 700 must end within 3 pumps over 690
        // ms, so the wait cannot step one millisecond at a time.
        p.Advance(10);
        // Only Z and Escape are watched. The before-the-wait cases show that a released but still
        // latched press does not hold the wait, and the tap of X does not end it early; only Z's
        // release at 900 does.
        WaitKeysReleased(p, {'Z', kKeyEscape});
        EXPECT_EQ(p.Now(), c.ends);
        EXPECT_LE(p.pumpCount(), c.maxPumps);
    }
}

TEST(MenuKeys, OneOfBackAndForwardMovesAndBothAreAlwaysRead) {
    const struct {
        const char* name;
        std::vector<ScriptEvent> script;
        int move;
        bool forwardStillLatched;  // C reads down again right after
    } cases[] = {
        {"nothing", {}, 0, false},
        {"back held", {{1, Kind::Down, 'X'}}, -1, false},
        {"forward held", {{1, Kind::Down, 'C'}}, 1, true},
        {"both held", {{1, Kind::Down, 'X'}, {1, Kind::Down, 'C'}}, 0, true},
        {"a forward tap between two reads", {{1, Kind::Down, 'C'}, {2, Kind::Up, 'C'}}, 1, false},
        {"back held and a forward tap",
         {{1, Kind::Down, 'X'}, {1, Kind::Down, 'C'}, {2, Kind::Up, 'C'}},
         0,
         false},
    };
    // ReadMoveKeys gives -1 for back, +1 for forward and 0 for both or neither. It reads both keys
    // on every call, so a forward tap's latched press is spent even when back cancels the move.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::ostringstream log;
        TestPlatform p(Options(c.script), log);
        p.Advance(5);
        EXPECT_EQ(ReadMoveKeys(p, 'X', 'C'), c.move);
        // Afterwards C reads true again only while it is still down. A tap's latched press was
        // already spent inside ReadMoveKeys.
        EXPECT_EQ(p.AsyncKeyState('C'), c.forwardStillLatched)
            << "the forward key was read and its latched press spent";
    }
}

TEST(MenuKeys, WrapIndexWrapsEitherWay) {
    const struct {
        int i, n, wrapped;
    } cases[] = {{0, 5, 0}, {4, 5, 4}, {5, 5, 0}, {-1, 5, 4}, {6, 5, 1}, {-6, 5, 4}, {0, 1, 0}};
    // WrapIndex maps any int, negative or past n, into [0, n): -1 of 5 gives 4, 6 gives 1, -6
    // gives 4, and n of 1 always gives 0.
    for (const auto& c : cases) EXPECT_EQ(WrapIndex(c.i, c.n), c.wrapped) << c.i << " of " << c.n;
}

TEST(Wait, ZeroAndNegativeReturnAtOnceWithoutPumping) {
    std::ostringstream log;
    TestPlatform p(Options(), log);
    // Waits of zero and below, down to -100000, neither pump nor move the clock.
    for (int ms : {0, -1, -100000}) {
        Wait(p, ms);
        EXPECT_EQ(p.pumpCount(), 0);
        EXPECT_EQ(p.Now(), 0);
    }
    // Wait(1) moves the simulated clock by exactly one tick.
    Wait(p, 1);
    EXPECT_GE(p.pumpCount(), 1) << "a positive wait pumps at least once";
    EXPECT_EQ(p.Now(), 1);
}

TEST(Wait, KeepsItsLengthAcrossTheCounterPassingTwoToThe31AndWrapping) {
    // The bases put the 100 ms wait across 2^31, where a signed reading changes sign, and across
    // the 32-bit wrap. Now counts from the base, so every case must end at exactly 100.
    const uint32_t bases[] = {0, (1u << 31) - 50, 0xFFFFFFFFu - 49};
    for (uint32_t base : bases) {
        std::ostringstream log;
        TestPlatform p(Options({}, base), log);
        Wait(p, 100);
        EXPECT_EQ(p.Now(), 100) << base;
    }
}

TEST(Wait, WakesForACloseRequestAndRunsTheHandler) {
    std::ostringstream log;
    TestPlatform p(Options({{30, Kind::Close, 0}}), log);
    int closes = 0;
    // The handler throws GameExit to leave the wait. The close is due at 30, so the 3000 ms wait
    // ends there with the handler run once.
    p.SetCloseHandler([&] {
        ++closes;
        throw GameExit{0};
    });
    EXPECT_THROW(Wait(p, 3000), GameExit);
    EXPECT_EQ(closes, 1);
    EXPECT_EQ(p.Now(), 30);
}

TEST(Wait, PollInputLeavesTheCloseRequestForTheNextPump) {
    std::ostringstream log;
    TestPlatform p(Options({{3, Kind::Close, 0}}), log);
    int closes = 0;
    p.SetCloseHandler([&] { ++closes; });
    // PollInput takes events but leaves the close due at 3 pending, even after two polls past it.
    // Only the following PumpEvents(0) runs the handler.
    p.PollInput(5);
    p.PollInput(5);
    EXPECT_EQ(closes, 0);
    p.PumpEvents(0);
    EXPECT_EQ(closes, 1);
}

TEST(Folders, AppDirEndsInExactlyOneSlash) {
    // AppDirFrom appends a slash only when the path lacks one, so the root stays "/" and not "//".
    EXPECT_EQ(AppDirFrom("/"), "/");
    EXPECT_EQ(AppDirFrom("/opt/korvanthe"), "/opt/korvanthe/");
    EXPECT_EQ(AppDirFrom("/opt/korvanthe/"), "/opt/korvanthe/");
    std::ostringstream log;
    HeadlessOptions o = Options();
    o.appDir = "/";
    TestPlatform p(o, log);
    // Appending a subfolder to AppDir therefore never doubles the slash.
    EXPECT_EQ(AppDir(p) + "data/", "/data/");
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstIsGone) {
    const test::TempFolder dir("lock");
    const std::string dataDir = dir.path().string() + "/";
    std::ostringstream log;
    // first lives on the heap so reset() can destroy it mid-test, dropping its lock while second
    // is still alive.
    auto first = std::make_unique<HeadlessPlatform>(Options(), log);
    HeadlessPlatform second(Options(), log);
    EXPECT_EQ(first->AcquireInstanceLock(dataDir).outcome, LockOutcome::Taken);
    const LockResult refused = second.AcquireInstanceLock(dataDir);
    EXPECT_EQ(refused.outcome, LockOutcome::HeldByAnotherCopy);
    // The refusal names the lock file, .korvanthe.lock inside the folder given with its trailing
    // slash.
    EXPECT_EQ(refused.path, dataDir + ".korvanthe.lock");
    first.reset();
    EXPECT_EQ(second.AcquireInstanceLock(dataDir).outcome, LockOutcome::Taken)
        << "the lock goes with its holder";
}

// Only another copy holding it is a reason to end quietly; any other reason
// is said, so that two copies never run unguarded on the same records.
TEST(InstanceLock, ALockThatCannotBeTakenSaysWhy) {
    const test::TempFolder dir("lock");
    const std::filesystem::path elsewhere = dir.path() / "elsewhere";
    const std::filesystem::path data = dir.path() / "data";
    // Each subfolder gets a different thing at .korvanthe.lock, one per way the lock can be
    // unusable. The "missing" folder is never created.
    for (const char* name : {"link", "dangling", "folder", "fifo", "readonly"})
        std::filesystem::create_directories(data / name);
    test::WriteBytes(dir.path() / "target", "");
    // link points at an existing empty file and dangling at a path that does not exist. Neither
    // may be followed.
    std::filesystem::create_symlink(dir.path() / "target", data / "link" / ".korvanthe.lock");
    std::filesystem::create_symlink(elsewhere, data / "dangling" / ".korvanthe.lock");
    std::filesystem::create_directory(data / "folder" / ".korvanthe.lock");
    ASSERT_EQ(mkfifo((data / "fifo" / ".korvanthe.lock").c_str(), 0644), 0);
    // A lock file already there is taken in a folder the player cannot write.
    test::WriteBytes(data / "readonly" / ".korvanthe.lock", "");
    // Mode 0444 makes the file unwritable, yet the table expects Taken with an empty reason.
    chmod((data / "readonly" / ".korvanthe.lock").c_str(), 0444);
    const struct {
        const char* name;
        const char* folder;
        LockOutcome outcome;
        const char* reason;
    } cases[] = {
        {"a link to a file", "data/link", LockOutcome::Unusable,
         "a symbolic link, which the game does not follow"},
        {"a link to nothing", "data/dangling", LockOutcome::Unusable,
         "a symbolic link, which the game does not follow"},
        {"a folder", "data/folder", LockOutcome::Unusable, "Is a directory"},
        {"a named pipe", "data/fifo", LockOutcome::Unusable, "not a regular file"},
        {"no folder to make it in", "missing", LockOutcome::Unusable, "No such file or directory"},
        {"a read-only lock file", "data/readonly", LockOutcome::Taken, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = (dir.path() / c.folder).string() + "/";
        std::ostringstream log;
        HeadlessPlatform p(Options(), log);
        // Standard error is captured so the check below holds AcquireInstanceLock to reporting
        // only through its LockResult.
        testing::internal::CaptureStderr();
        const LockResult r = p.AcquireInstanceLock(folder);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "the caller says it";
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.path, folder + ".korvanthe.lock");
        EXPECT_EQ(r.reason, c.reason);
    }
    // Following the dangling link would have created elsewhere, and writing through the other link
    // would have filled target.
    EXPECT_FALSE(std::filesystem::exists(elsewhere)) << "the link was followed";
    EXPECT_EQ(test::ReadBytes(dir.path() / "target"), "");
}

}  // namespace
}  // namespace korv
