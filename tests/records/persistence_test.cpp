// What a player earns outlives the run: a stage's records, a ranking entry and
// the unlocks are there again after EXIT, and a close of the window in the
// middle of the name entry keeps what was recorded before it.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "app/main_flow.h"
#include "game_run.h"
#include "model/number_text.h"
#include "records/name_entry.h"
#include "saves.h"
#include "support/app_folder.h"
#include "support/sim_run.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// After the splash, these scripts choose RANKING, the third item, drawn at 3300, or RECORD, the
// fourth item, drawn at 3400.
constexpr const char* kToRanking = "3050 tap c\n3150 tap c\n3250 tap v\n";
constexpr const char* kToRecords = "3050 tap c\n3150 tap c\n3250 tap c\n3350 tap v\n";

TEST(Persistence, AStagesRecordsAreOnTheRecordPagesOfTheNextRun) {
    const AppFolder app;
    // A short chart with CRLF line ends, written into the data folder for the stage to play.
    std::ofstream(app.data() / "p.txt") << "Test Chart\r\n\r\n\r\n\r\nextra\r\n"
                                        << "0,150\r\nZZXCVBZXCVBZXCVB..Z.X\r\n";
    // Played as course row 14 (SCB); the result screen is left with Z, then the stage ends the run.
    const std::vector<std::string> play = {"--play",     "p.txt", "--row",   "14",
                                           "--autoplay", "10",    "--until", "60000"};
    // The probe plays the chart with no keys, only to learn the result and the time the result
    // line appears.
    const SimRun probe = RunSim(app.path(), "", play);
    const auto results = probe.Lines("result");
    ASSERT_EQ(results.size(), 1u) << probe.Text();
    // The result line's third word is a two-digit rank index followed by the score.
    const std::string stageResult = Transcript::Words(results, 2)[0];
    const int rank = std::stoi(stageResult.substr(0, 2));
    const int32_t score = std::stoi(stageResult.substr(2));
    ASSERT_GT(score, 0);
    // The result screen shows the GREAT ratio right-aligned, followed by "%".
    const std::string ratioText = probe.LastAfter("print 160 250 18 FFFF00 ");
    ASSERT_FALSE(ratioText.empty()) << "a first record is yellow";
    const int ratio = std::stoi(ratioText);
    // The same play again, with a Z 500 ms after the result, leaves the result screen and ends the
    // run with one save.
    const int64_t leave = Transcript::TimeOf(results[0]) + 500;
    const SimRun played = RunSim(app.path(), std::to_string(leave) + " tap z\n", play);
    EXPECT_EQ(played.exitCode, 0) << played.Text();
    EXPECT_EQ(played.Events("save"), std::vector<std::string>{"save data/savedata.dat ok"});

    // A third run starts from the saved file, opens the record pages and turns to the ratio page
    // at 3500.
    const SimRun next =
        RunSim(app.path(), std::string(kToRecords) + "3500 tap v\n", {"--until", "3600"});
    EXPECT_TRUE(next.Has("0 load-save data/savedata.dat 25"));
    // Row 0 pairs SCB's normal song 14 with its hard song 15; only the normal one was played, so
    // the hard half still reads 0 with rank F, and the yellow TOTAL equals the score.
    const std::string label = DefaultSongs().RankLetters[rank];
    EXPECT_TRUE(next.Has("3400 print 64 30 12 FFFFFF " + RightAligned(score, 8) + "(" + label +
                         ")/       0(F  )"))
        << next.Text();
    EXPECT_TRUE(next.Has("3400 print 64 294 12 FFFF00 " + RightAligned(score, 8)));
    EXPECT_TRUE(
        next.Has("3500 print 64 30 12 FFFFFF  NORMAL:" + RightAligned(ratio, 3) + "% / HARD:  0%"))
        << next.Text();
}

// The chart names broken.jpg on its third line; that load fails during the stage's preparation,
// and the run shows one message box and exits with code 1, yet it still saves once.
TEST(Persistence, AFatalErrorOfAStagesPreparationSavesBeforeTheEnd) {
    const AppFolder app;
    // A score and an unlock are set before the run, so rereading the file shows whether the save
    // kept what was stored.
    SongData d = DefaultSongs();
    d.Songs[3].HiScore = 77777;
    d.Songs[3].Unlocked = 1;
    WriteSave(app.path(), d);
    std::ofstream(app.data() / "broken.jpg") << "garbage";
    std::ofstream(app.data() / "b.txt") << "Test Chart\r\n\r\nbroken.jpg\r\n\r\nextra\r\n"
                                        << "0,120\r\n..ZX\r\n";
    const SimRun run = RunSim(app.path(), "", {"--play", "b.txt", "--until", "60000"});
    EXPECT_EQ(run.exitCode, 1);
    ASSERT_EQ(run.Lines("msgbox").size(), 1u) << run.Text();
    EXPECT_EQ(run.Events("save"), std::vector<std::string>{"save data/savedata.dat ok"});
    const SongData saved = ReadSave(app.path());
    EXPECT_EQ(saved.Songs[3].HiScore, 77777);
    EXPECT_EQ(saved.Songs[3].Unlocked, 1);
}

// ABC ends the entry on its third commit, the ranking follows, Z at 1000 leaves it, and ExitItem
// then ends the game with its one save.
TEST(Persistence, ARankingEntryAndTheUnlocksAreThereInTheNextRun) {
    const AppFolder app;
    GameRunOptions o;
    // "ABC" ends the entry at once; Z leaves the ranking.
    o.script = "50 tap v\n150 tap c\n250 tap v\n350 tap c\n450 tap v\n1000 tap z\n";
    o.prepare = [](Game& g) {
        g.flow.CourseTotal = 26000;
        g.flow.CourseCodes = "-SCB-TOU-FLE";
        // These rows are the normal and hard songs of SCB, TOU and FLE, the course being entered.
        for (int row : {14, 15, 2, 10, 3, 4}) g.songs.Songs[row].Unlocked = 1;
    };
    const GameRun first = RunInGame(app.path(), o, [](Game& g) {
        NameEntry(g);
        ExitItem(g);
    });
    ASSERT_TRUE(first.exited) << first.Text();
    EXPECT_EQ(first.Events("save"), std::vector<std::string>{"save data/savedata.dat ok"});

    // The next run's ranking shows ABC second with its course below it, and O.. pushed to third.
    const SimRun next = RunSim(app.path(), kToRanking, {"--until", "3400"});
    EXPECT_TRUE(next.Has("3300 print 120 100 18 FFFFFF ABC   26000")) << next.Text();
    EXPECT_TRUE(next.Has("3300 print 120 125 12 00FFFF SCB-TOU-FLE"));
    EXPECT_TRUE(next.Has("3300 print 120 150 18 FFFFFF O..   25000"));

    // With no options and an empty screen only the start-up runs, so the songs are the ones read
    // from the file.
    const GameRun again = RunInGame(app.path(), {}, [](Game&) {});
    for (int row = 0; row < kBuiltInSongs; ++row) {
        const bool unlocked =
            row == 14 || row == 15 || row == 2 || row == 10 || row == 3 || row == 4;
        EXPECT_EQ(again.songs.Songs[row].Unlocked, unlocked ? 1 : 0) << row;
    }
}

// The close at 320 saves at that time and ends the game before the name is complete.
TEST(Persistence, ACloseDuringTheNameEntryKeepsWhatWasRecordedBeforeIt) {
    const AppFolder app;
    GameRunOptions o;
    // "AB" committed, then the window closes before the entry ends.
    o.script = "50 tap v\n150 tap c\n250 tap v\n320 close\n";
    o.prepare = [](Game& g) {
        g.flow.CourseTotal = 26000;
        g.flow.CourseCodes = "-SCB";
        // What the course recorded before its end.
        g.songs.Songs[14].HiScore = 26000;
        g.songs.Songs[14].BestRank = 8;
        g.songs.Songs[14].MaxRatio = 93;
        g.songs.Songs[15].Unlocked = 1;
    };
    const GameRun run = RunInGame(app.path(), o, [](Game& g) { NameEntry(g); });
    ASSERT_TRUE(run.exited) << run.Text();
    EXPECT_EQ(run.Lines("save"), std::vector<std::string>{"320 save data/savedata.dat ok"});
    const SongData saved = ReadSave(app.path());
    EXPECT_EQ(saved.Songs[14].HiScore, 26000);
    EXPECT_EQ(saved.Songs[14].BestRank, 8);
    EXPECT_EQ(saved.Songs[14].MaxRatio, 93);
    EXPECT_EQ(saved.Songs[15].Unlocked, 1);
    EXPECT_EQ(saved.Ranking[1].Name, "O..") << "the name being entered is not in the ranking";

    // Closed while the ranking shows the entry: the entry is saved.
    const AppFolder later;
    // In a new folder, ABC completes the entry by 450, so the ranking is showing when the window
    // closes at 900.
    o.script = "50 tap v\n150 tap c\n250 tap v\n350 tap c\n450 tap v\n900 close\n";
    const GameRun shown = RunInGame(later.path(), o, [](Game& g) { NameEntry(g); });
    ASSERT_TRUE(shown.exited);
    EXPECT_EQ(ReadSave(later.path()).Ranking[1].Name, "ABC");
}

}  // namespace
}  // namespace korv::test
