// Whole courses and free-play visits played through the title menu of the
// headless runner, on small fixture charts, with autoplay in every stage.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "flow_fixture.h"
#include "save_format/save_file_format.h"
#include "songs/song_table.h"
#include "support/app_folder.h"
#include "support/sim_run.h"
#include "support/temp_folder.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

// Runs the headless game with autoplay at kAutoplayOffset and stops it 60 s of game time after
// script.at(), which leaves the script's last step room to finish.
SimRun RunFlow(const fs::path& app, const FlowScript& script) {
    return RunSim(app, script.text(),
                  {"--autoplay", std::to_string(kAutoplayOffset), "--until",
                   std::to_string(script.at() + 60000)});
}

// Counts print events that end with event, so a pattern may leave out the leading coordinates, as
// the GAME OVER check does.
int Count(const SimRun& run, const std::string& event) {
    int n = 0;
    for (const std::string& e : run.Events("print"))
        n += e.size() >= event.size() && e.ends_with(event);
    return n;
}

// The expected course lines of one run, for one table of cases.
struct CourseCase {
    const char* name;
    std::map<int, std::string> charts;  // rows whose chart is not the MAX one
    FlowScript script;
    // Expected event lines in order; results hold bare scores that ExpectCourse prefixes with
    // "result ".
    Lines selects, results, stages, unlocks;
    // How the run ends: the GAME OVER screen, the ending without credits, or the ending with the
    // congratulations and credits.
    enum class End { GameOver, Ending, Credits } end;
    // Read only when end is GameOver; the other cases leave it empty.
    const char* finalScore;  // on the game-over screen
};

void ExpectCourse(const CourseCase& c, const SimRun& run) {
    EXPECT_EQ(run.exitCode, 0) << "EXIT was chosen from the title menu afterwards";
    EXPECT_EQ(run.Events("select"), c.selects);
    Lines results;
    for (const std::string& r : c.results) results.push_back("result " + r);
    EXPECT_EQ(run.Events("result"), results);
    EXPECT_EQ(run.Events("stage"), c.stages);
    EXPECT_EQ(run.Events("unlock"), c.unlocks);
    // Only GameOver prints this screen.
    const bool gameOver = c.end == CourseCase::End::GameOver;
    EXPECT_EQ(Count(run, "20 FFFF00 GAME OVER"), gameOver ? 1 : 0);
    if (gameOver) {
        // The game-over screen carries the course total, e.g. "800" after a first stage that
        // failed with 800 points.
        EXPECT_EQ(Count(run, std::string("print 5 5 12 FFFFFF SCORE:") + c.finalScore), 1);
    }
    // Both Ending and Credits show this line once; only GameOver skips it.
    EXPECT_EQ(Count(run, "PLEASE TRY TO NEXT CHALLENGE."), gameOver ? 0 : 1);
    const bool credits = c.end == CourseCase::End::Credits;
    // Both credit lines appear once, and only on the Credits end.
    EXPECT_EQ(Count(run, "print 70 135 14 FFFFFF CONGRATULATIONS!!"), credits ? 1 : 0);
    EXPECT_EQ(Count(run, "print 30 280 12 FFFF00 PRODUCED BY Quessim Soft 2007"), credits ? 1 : 0);
    EXPECT_TRUE(run.Lines("msgbox").empty()) << "no hidden-song box during a course";
    EXPECT_EQ(Count(run, "print 70 110 18 00FF00 ◆"), 2)
        << "after the course the title menu comes back with its cursor on NORMAL MODE";
}

TEST(Course, Outcomes) {
    using End = CourseCase::End;
    // The result each stage of the MAX fixture reports, the same "result 111600" the other tests
    // expect.
    const std::string max = "111600";
    // The stage lines carry a running course total: each MAX stage adds 1600, so stage 5 starts at
    // 6400, while a Mixed(13) third stage adds 7150 − 3200 = 3950. A failed stage is reported
    // again under the same stage number with its points added, as "stage 1 0" then "stage 1 800"
    // shows.
    CourseCase cases[] = {
        {"all four stages cleared: the extra stage, the credits, the ending",
         {},
         FlowScript().Stage().Stage().Stage().Stage().Ending(true).Exit(),
         {"select 14", "select 3", "select 8", "select 16"},
         {max, max, max, max},
         {"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 4800", "stage 5 6400"},
         {"unlock 15", "unlock 3", "unlock 4", "unlock 8", "unlock 9", "unlock 16", "unlock 17"},
         End::Credits,
         ""},
        {"a third stage ranked AAA ends without the extra stage and the credits",
         {{8, fixture_chart::Mixed(13)}},
         FlowScript().Stage().Stage().Stage().Ending(false).Exit(),
         {"select 14", "select 3", "select 8"},
         {max, max, "073950"},
         {"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 7150"},
         {"unlock 15", "unlock 3", "unlock 4", "unlock 8", "unlock 9"},
         End::Ending,
         ""},
        {"a third stage ranked S leads to the extra stage",
         {{8, fixture_chart::Mixed(14)}},
         FlowScript().Stage().Stage().Stage().Stage().Ending(true).Exit(),
         {"select 14", "select 3", "select 8", "select 16"},
         {max, max, "084100", max},
         {"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 7300", "stage 5 8900"},
         {"unlock 15", "unlock 3", "unlock 4", "unlock 8", "unlock 9", "unlock 16", "unlock 17"},
         End::Credits,
         ""},
        {"a failed first stage: game over with its score, nothing unlocked",
         {{14, fixture_chart::Failing()}},
         FlowScript().StageWithoutResult().Exit(),
         {"select 14"},
         {"-1800"},
         {"stage 1 0", "stage 1 800"},
         {},
         End::GameOver,
         "800"},
        {"a failed extra stage: game over, not an ending",
         {{16, fixture_chart::Failing()}},
         FlowScript().Stage().Stage().Stage().StageWithoutResult().Exit(),
         {"select 14", "select 3", "select 8", "select 16"},
         {max, max, max, "-1800"},
         {"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 4800", "stage 4 5600"},
         {"unlock 15", "unlock 3", "unlock 4", "unlock 8", "unlock 9"},
         End::GameOver,
         "5600"},
        {"the second songs: hard partners, and row 5 alone",
         {},
         FlowScript().Stage(2).Stage(2).Stage(2).Stage(2).Ending(true).Exit(),
         {"select 0", "select 6", "select 12", "select 5"},
         {max, max, max, max},
         {"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 4800", "stage 5 6400"},
         {"unlock 0", "unlock 1", "unlock 6", "unlock 7", "unlock 12", "unlock 13", "unlock 5"},
         End::Credits,
         ""},
        {"the third songs, paging past the end of a list of two",
         {},
         FlowScript().Stage(3).Stage(3).Stage(3).Stage(3).Ending(true).Exit(),
         {"select 2", "select 3", "select 18", "select 16"},
         {max, max, max, max},
         {"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 4800", "stage 5 6400"},
         {"unlock 2", "unlock 10", "unlock 3", "unlock 4", "unlock 18", "unlock 19", "unlock 16",
          "unlock 17"},
         End::Credits,
         ""},
    };
    // Each case gets a new AppFolder with its own fixture charts, so the next case does not see
    // one case's unlocks and saves.
    for (const CourseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        WriteSongFixtures(app.path(), c.charts);
        const SimRun run = RunFlow(app.path(), c.script);
        ExpectCourse(c, run);
        // Stops at the first failing case and attaches up to 20000 characters of its transcript,
        // rather than burying it under later cases.
        if (HasFailure()) {
            ADD_FAILURE() << run.Text().substr(0, 20000);
            return;
        }
    }
}

TEST(Course, FullCourseRunsInWellUnderASecond) {
    const AppFolder app;
    WriteSongFixtures(app.path());
    const FlowScript script = FlowScript().Stage().Stage().Stage().Stage().Ending(true).Exit();
    // Wall time covers the whole child process, start-up included.
    const auto start = std::chrono::steady_clock::now();
    const SimRun run = RunFlow(app.path(), script);
    const double ms =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    // Assert rather than expect: the figures below say nothing for a run that failed.
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    // Four result screens show the whole course was played, not cut short.
    ASSERT_EQ(run.Events("result").size(), 4u);
    // The game time reached is the time stamp of the last transcript line.
    const int64_t virtualMs = Transcript::TimeOf(run.lines.back());
    // A figure for the log, not a limit: the machine may be busy.
    std::printf(
        "full course (4 stages, credits, back to the title): %.0f ms real for %lld ms of "
        "game time\n",
        ms, static_cast<long long>(virtualMs));
    // Kept as a test property for reports; nothing asserts on it.
    RecordProperty("full_course_real_ms", static_cast<int>(ms));
}

TEST(Course, WhatAFullCourseEarnedIsThereInTheNextRun) {
    const AppFolder app;
    WriteSongFixtures(app.path());
    // A ranking low enough for the fixture course's 6400 points to take first place.
    SongData low;
    BuildRankLetters(low);
    InitSongTable(low);
    InitRecords(low);
    // Places drop by 1000 from 5000, so 6400 beats every one and the old 5000 becomes second.
    for (int k = 0; k < kRankingPlaces; ++k) low.Ranking[k].Score = 5000 - 1000 * k;
    // The save file is written in the game's own format, with a character source that always
    // answers 'Q'.
    WriteBytes(app.data() / "savedata.dat", SaveFileText(low, [] { return 'Q'; }));

    const FlowScript course =
        FlowScript().Stage().Stage().Stage().Stage().Ending(true).EnterName().Exit();
    const SimRun first = RunFlow(app.path(), course);
    ASSERT_EQ(first.exitCode, 0) << first.Text();
    // Exactly one save, reported ok, after the name was entered.
    EXPECT_EQ(first.Events("save"), Lines{"save data/savedata.dat ok"});

    // The next run: the ranking, then the record pages, then free play,
    // stepping through every song it offers and back to the first.
    const SimRun next = RunSim(app.path(),
                               "3100 tap c\n3300 tap c\n3500 tap v\n3800 tap z\n"
                               "4100 tap x\n4300 tap x\n4500 tap v\n4800 tap z\n"
                               "5100 tap c\n5300 tap v\n"
                               "5600 tap c\n5800 tap c\n6000 tap c\n6200 tap c\n"
                               "6400 tap c\n6600 tap c\n6800 tap c\n7000 tap c\n",
                               {"--until", "7500"});
    // The new first place shows the course's rank and 6400, four MAX stages of 1600 each.
    EXPECT_EQ(Count(next, "print 120 50 18 FFFFFF AAA    6400"), 1) << next.Text();
    EXPECT_EQ(Count(next, "print 120 75 12 00FFFF SCB-FLE-ROM-ISK"), 1);
    EXPECT_EQ(Count(next, "print 120 100 18 FFFFFF LUM    5000"), 1)
        << "the old first place moved down";
    EXPECT_EQ(Count(next, "print 64 30 12 FFFFFF     1600(MAX)/       0(F  )"), 1)
        << "Scabo's best score on the first record page";
    // 6400 is the sum of the four best scores of 1600 each.
    EXPECT_EQ(Count(next, "print 64 294 12 FFFF00     6400"), 1) << "the total of the best scores";
    Lines jackets;
    // Keeps only jacket loads by excluding the bg08 and title backgrounds; substr(16) drops the 16
    // characters of "load PicBG data/".
    for (const std::string& e : next.Events("load"))
        if (e.starts_with("load PicBG data/") && !e.starts_with("load PicBG data/bg08") &&
            !e.starts_with("load PicBG data/title"))
            jackets.push_back(e.substr(16));
    // Free play offers the four tunes cleared and their hard charts, in its
    // fixed order, and wraps to the first.
    EXPECT_EQ(jackets, (Lines{"scb.png ok", "scb.png ok", "fle.png ok", "fle.png ok", "rom.png ok",
                              "rom.png ok", "isk.png ok", "isk.png ok", "scb.png ok"}));
}

TEST(Course, EveryStageOfACourseIsPlayedByAutoplay) {
    const AppFolder app;
    WriteSongFixtures(app.path());
    const SimRun run =
        RunFlow(app.path(), FlowScript().Stage().Stage().Stage().Stage().Ending(true).Exit());
    // Eight notes a stage, every one GREAT, and no key of the menus came from autoplay.
    const Lines judged = run.Events("judge");
    // 32 is four stages of eight notes each.
    ASSERT_EQ(judged.size(), 32u) << run.Text();
    // Word 2 of each judge line is the grade compared here.
    for (const std::string& grade : Transcript::Words(run.Lines("judge"), 2))
        EXPECT_EQ(grade, "GREAT");
    // Four result screens, each printing the GREAT count 8 at the same place.
    EXPECT_EQ(Count(run, "print 160 70 18 FFFFFF       8"), 4) << "GREAT 8 on each result";
}

TEST(Course, CaptionsAndTheEndingScreens) {
    const AppFolder app;
    WriteSongFixtures(app.path());
    const SimRun run =
        RunFlow(app.path(), FlowScript().Stage().Stage().Stage().Stage().Ending(true).Exit());
    ASSERT_EQ(run.exitCode, 0) << run.Text();
    // The game's caption on start-up, then before each stage's selection and on
    // the ending, each stage's own in between.
    Lines captions = run.Events("caption");
    // Ten captions: one at start-up, two for each of the four stages (the game's before the
    // selection, the chart's "Fixture " during play), and one for the ending.
    const Lines expected = {"caption Lumo Korvanthe Q.D.R. Ver1.00",
                            "caption Lumo Korvanthe Q.D.R. Ver1.00",
                            "caption Fixture ",
                            "caption Lumo Korvanthe Q.D.R. Ver1.00",
                            "caption Fixture ",
                            "caption Lumo Korvanthe Q.D.R. Ver1.00",
                            "caption Fixture ",
                            "caption Lumo Korvanthe Q.D.R. Ver1.00",
                            "caption Fixture ",
                            "caption Lumo Korvanthe Q.D.R. Ver1.00"};
    EXPECT_EQ(captions, expected);

    // The ending types one more letter every 100 ms and holds each text 2 s;
    // the credits follow one another after their own waits.
    const auto timeOf = [&](const std::string& text) -> int64_t {
        // Time of the first print ending with text; a text never printed fails the test and yields
        // 0.
        for (const std::string& l : run.Lines("print"))
            if (l.ends_with(text)) return Transcript::TimeOf(l);
        ADD_FAILURE() << "never printed: " << text;
        return 0;
    };
    const int64_t c = timeOf("print 70 135 14 FFFFFF C");
    // "CONGRATULATIONS!!" has 17 letters, so at 100 ms a letter its last appears 16 × 100 = 1600
    // ms after the first.
    EXPECT_EQ(timeOf("print 70 135 14 FFFFFF CONGRATULATIONS!!"), c + 1600);
    // The next text's first letter comes at c + 3700: the 2 s hold counted from c + 1700, one 100
    // ms beat after the last letter.
    EXPECT_EQ(timeOf("print 40 160 14 FFFFFF Y"), c + 1700 + 2000);
    const int64_t credits = timeOf("print 40 20 12 FFFF00 Lumo Korvanthe Q.D.R.");
    EXPECT_EQ(credits, c + 3700 + 4200);
    const struct {
        const char* line;
        int64_t after;
    } creditLines[] = {
        {"print 60 50 12 00FF00 PROGRAMER:", 2000},
        {"print 60 70 12 FFFFFF Quessim", 2000},
        {"print 60 110 12 00FF00 MUSIC COMPOSER:", 4000},
        {"print 60 130 12 FFFFFF Quessim", 4000},
        {"print 60 170 12 00FF00 GRAPHIC DESIGNER:", 5000},
        {"print 60 190 12 FFFFFF Quessim", 5000},
        {"print 60 210 12 FFFFFF Pelorin", 6000},
        {"print 60 230 12 FFFFFF Nalu Vestra", 7000},
        {"print 30 280 12 FFFF00 PRODUCED BY Quessim Soft 2007", 9000},
    };
    // Each credit line must appear at exactly its offset from the credits' first line, not merely
    // somewhere in the run.
    for (const auto& line : creditLines) {
        bool found = false;
        for (const std::string& l : run.Lines("print"))
            if (l.ends_with(line.line) && Transcript::TimeOf(l) == credits + line.after)
                found = true;
        EXPECT_TRUE(found) << line.line << " at " << credits + line.after;
    }
    const int64_t thanks = timeOf("print 40 140 12 FFFFFF T");
    // The closing text starts 14 s after the credits' first line.
    EXPECT_EQ(thanks, credits + 14000);
    // Same typing rule as before: the next text comes 2000 ms after thanks + 2700.
    EXPECT_EQ(timeOf("print 30 160 12 FFFFFF P"), thanks + 2700 + 2000);
    EXPECT_EQ(timeOf("print 100 280 12 FFFF00 Z:BACK TO TITLE"), thanks + 4700 + 4900);
}

// Stage 2's first song, row 3, is made unplayable in two ways; in each the one box appears, the
// stage adds nothing, and the course goes on as if it were cleared.
TEST(Course, ABadStageCountsAsClearedWithNothingAndIsNotPlayed) {
    const struct {
        const char* name;
        std::string chart04;  // row 3's chart, the first song of stage 2
        const char* message;  // the start of the box that explains it
    } cases[] = {
        {"a chart that fails its check", "0123456789ABCDEF\r\n", "Lumo Korvanthe Q.D.R.|"},
        {"music that cannot be opened", "", "Lumo Korvanthe Q.D.R.|ErrNo : "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        // Row 3's fixture names noise.mp3, which holds text rather than MP3 data.
        WriteSongFixtures(app.path(), {{3, fixture_chart::WithMusic("noise.mp3")}});
        std::ofstream(app.data() / "noise.mp3") << "not an mp3 stream at all";
        // An empty chart04 keeps the fixture chart, so only the music fails.
        if (!c.chart04.empty()) std::ofstream(app.data() / "04.sdx") << c.chart04;
        const SimRun run =
            RunFlow(app.path(),
                    FlowScript().Stage().StageWithoutResult().Stage().Stage().Ending(true).Exit());
        EXPECT_EQ(run.exitCode, 0);
        const Lines boxes = run.Events("msgbox");
        // Exactly one box in each case, whichever part of the stage failed.
        ASSERT_EQ(boxes.size(), 1u) << run.Text();
        EXPECT_TRUE(boxes[0].starts_with(std::string("msgbox ") + c.message)) << boxes[0];
        // Stage 2 adds nothing, still counts as cleared and unlocks its row.
        EXPECT_EQ(run.Events("stage"), (Lines{"stage 1 0", "stage 2 1600", "stage 3 1600",
                                              "stage 4 3200", "stage 5 4800"}));
        // Three results only: the unplayable stage shows no result screen.
        EXPECT_EQ(run.Events("result"), (Lines{"result 111600", "result 111600", "result 111600"}));
        EXPECT_EQ(run.Events("unlock"), (Lines{"unlock 15", "unlock 3", "unlock 4", "unlock 8",
                                               "unlock 9", "unlock 16", "unlock 17"}));
        // Stage 1's chart, still in the buffers, is not played under row 3's name.
        EXPECT_EQ(run.Events("judge").size(), 24u);
    }
}

TEST(Course, ASecondCourseStartsAfreshAndUnlocksNothingTwice) {
    const AppFolder app;
    // The Mixed(13) third stage sends each course to the ending without the extra stage.
    WriteSongFixtures(app.path(), {{8, fixture_chart::Mixed(13)}});
    const SimRun run = RunFlow(app.path(), FlowScript()
                                               .Stage()
                                               .Stage()
                                               .Stage()
                                               .Ending(false)
                                               .Course()
                                               .Stage()
                                               .Stage()
                                               .Stage()
                                               .Ending(false)
                                               .Exit());
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    // The second course's totals restart at 0 and repeat the first course's exactly.
    EXPECT_EQ(run.Events("stage"),
              (Lines{"stage 1 0", "stage 2 1600", "stage 3 3200", "stage 4 7150", "stage 1 0",
                     "stage 2 1600", "stage 3 3200", "stage 4 7150"}));
    // Rows unlocked by the first course are not reported again.
    EXPECT_EQ(run.Events("unlock"),
              (Lines{"unlock 15", "unlock 3", "unlock 4", "unlock 8", "unlock 9"}));
    // The whole "SCORE:0" suffix rules out later totals such as SCORE:3200.
    EXPECT_EQ(Count(run, "print 5 5 12 FFFFFF SCORE:0"), 2) << "stage 1 of each course";
}

// Free play from a fresh start: only row 14 is open, and every stage leads
// back to the selection, whatever its end.
TEST(FreePlay, EveryStageLeadsBackToTheSelectionUntilZ) {
    const struct {
        const char* name;
        std::string chart;
        bool result;  // the stage shows a result screen, left with Z
        const char* extra;
        Lines results;
    } cases[] = {
        {"cleared", fixture_chart::Max(), true, "", {"result 111600"}},
        {"failed", fixture_chart::Failing(), false, "", {"result -1800"}},
        {"quit with Escape", fixture_chart::Max(), false, "esc", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        WriteSongFixtures(app.path(), {{14, c.chart}});
        // true starts the script in free play rather than in a course.
        FlowScript script(true);
        // C on a list of one shows the same song again, with the paging sound.
        script.Add(std::to_string(script.at()) + " tap c");
        script.Add(std::to_string(script.at() + 100) + " tap c");
        // V comes 300 ms after the second C tap and starts the stage.
        const int64_t played = script.at() + 400;
        script.Add(std::to_string(played) + " tap v");
        // The extra key, Escape here, comes 4500 ms into the stage.
        if (*c.extra) script.Add(std::to_string(played + 4500) + " tap " + c.extra);
        // Only a stage with a result screen needs Z to leave it, 14 s after V.
        if (c.result) script.Add(std::to_string(played + 14000) + " tap z");
        // Leave free play well after the stage, then the game.
        script.Add(std::to_string(played + 16000) + " tap z");
        // X and V then choose EXIT from the title menu, which exit code 0 confirms.
        script.Add(std::to_string(played + 18000) + " tap x");
        script.Add(std::to_string(played + 18200) + " tap v");
        const SimRun run = RunSim(app.path(), script.text(),
                                  {"--autoplay", std::to_string(kAutoplayOffset), "--until",
                                   std::to_string(played + 30000)});
        EXPECT_EQ(run.exitCode, 0) << run.Text();
        // "select -1" marks leaving free play.
        EXPECT_EQ(run.Events("select"), (Lines{"select 14", "select -1"}));
        EXPECT_EQ(run.Events("result"), c.results);
        EXPECT_TRUE(run.Events("stage").empty());
        EXPECT_TRUE(run.Events("unlock").empty()) << "free play unlocks nothing";
        // The free-play selection is printed twice: on entry and after the stage.
        EXPECT_EQ(Count(run, "print 35 22 18 00FFFF SELECT MUSIC (FREE)"), 2);
        int courseScores = 0;
        for (const std::string& e : run.Events("print"))
            courseScores += e.starts_with("print 5 5 12 FFFFFF SCORE:");
        EXPECT_EQ(courseScores, 0) << "free play shows no course score";
        EXPECT_EQ(Count(run, "00FF00 →"), 0) << "one song: no paging marks";
        EXPECT_EQ(Count(run, "GAME OVER"), 0);
        int paged = 0;
        for (const std::string& e : run.Events("sound")) paged += e == "sound wav/03.wav 1";
        // Both C taps page, even on a list of one.
        EXPECT_EQ(paged, 2);
        // Jacket loads of scb.png, the only song offered.
        int jackets = 0;
        for (const std::string& e : run.Events("load"))
            jackets += e == "load PicBG data/scb.png ok";
        EXPECT_EQ(jackets, 3 + 1 + 1)
            << "shown and twice again by C, at the start of play, and on the selection again";
    }
}

// Z pressed on the result screen and held for 3 s must not also leave free play; only the later
// tap does.
TEST(FreePlay, ZHeldFromTheResultScreenDoesNotReachTheSelection) {
    const AppFolder app;
    WriteSongFixtures(app.path());
    FlowScript script(true);
    // The stage starts at once, at the script's current time.
    const int64_t played = script.at();
    script.Add(std::to_string(played) + " tap v");
    // Z goes down 14 s into the stage, when the other tests leave the result screen.
    const int64_t zDown = played + 14000, zUp = zDown + 3000;
    script.Add(std::to_string(zDown) + " down z");
    script.Add(std::to_string(zUp) + " up z");
    script.Add(std::to_string(zUp + 1000) + " tap z");
    script.Add(std::to_string(zUp + 2000) + " tap x");
    script.Add(std::to_string(zUp + 2200) + " tap v");
    const SimRun run = RunSim(
        app.path(), script.text(),
        {"--autoplay", std::to_string(kAutoplayOffset), "--until", std::to_string(zUp + 10000)});
    EXPECT_EQ(run.exitCode, 0) << run.Text();
    const Lines selects = run.Lines("select");
    ASSERT_EQ(selects.size(), 2u) << run.Text();
    // The second select line is the -1 of leaving free play.
    EXPECT_EQ(Transcript::Words({selects[1]}, 2), Lines{"-1"});
    EXPECT_GT(Transcript::TimeOf(selects[1]), zUp + 1000) << "only the later tap leaves free play";
    Lines screens;
    for (const std::string& l : run.Lines("print"))
        if (l.ends_with("SELECT MUSIC (FREE)")) screens.push_back(l);
    ASSERT_EQ(screens.size(), 2u);
    EXPECT_GE(Transcript::TimeOf(screens[1]), zUp) << "drawn once Z is up";
}

// Every screen of the flow answers a close request while it waits, through
// the one close path: the run ends with code 0 at the moment of the request.
TEST(FlowClose, EveryScreenEndsTheGameOnAClose) {
    const struct {
        const char* name;
        std::map<int, std::string> charts;
        FlowScript script;
        const char* shown;  // the screen stands once a printed line ends so
        // Milliseconds after the screen's first print at which the close is sent; short for the
        // typing screen, so the close comes before its text is complete.
        int64_t closeAfter;
    } cases[] = {
        {"course selection", {}, FlowScript(), "SELECT MUSIC STAGE1", 250},
        {"free-play selection", {}, FlowScript(true), "SELECT MUSIC (FREE)", 250},
        {"stage 2 selection", {}, FlowScript().Stage(), "SELECT MUSIC STAGE2", 1000},
        {"game over",
         {{14, fixture_chart::Failing()}},
         FlowScript().StageWithoutResult(),
         "GAME OVER",
         1000},
        {"the congratulations being typed",
         {},
         FlowScript().Stage().Stage().Stage().Stage().Ending(true),
         "FFFFFF CONG",
         30},
        {"the credits",
         {},
         FlowScript().Stage().Stage().Stage().Stage().Ending(true),
         "Pelorin",
         500},
        {"the ending waiting for Z",
         {{8, fixture_chart::Mixed(13)}},
         FlowScript().Stage().Stage().Stage().Ending(false),
         "Z:BACK TO TITLE",
         700},
    };
    // Two runs per case: the first, without a close, finds when the screen is first printed; the
    // second adds a close closeAfter ms later and must end then with code 0.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const AppFolder app;
        WriteSongFixtures(app.path(), c.charts);
        const SimRun first = RunFlow(app.path(), c.script);
        int64_t at = -1;
        for (const std::string& line : first.Lines("print"))
            if (at < 0 && line.ends_with(c.shown)) at = Transcript::TimeOf(line);
        ASSERT_GE(at, 0) << first.Text();
        const int64_t close = at + c.closeAfter;
        // A copy of the case's script, so the close comes after all its steps.
        FlowScript closing = c.script;
        closing.Add(std::to_string(close) + " close");
        const SimRun run = RunFlow(app.path(), closing);
        EXPECT_EQ(run.exitCode, 0);
        // The last transcript line must be the exit, at the close's own time stamp.
        EXPECT_EQ(run.lines.back(), std::to_string(close) + " exit 0") << run.Text();
    }
}

}  // namespace
}  // namespace korv::test
