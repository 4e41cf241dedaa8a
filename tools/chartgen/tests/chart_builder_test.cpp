// The chart generator: notes on the chosen voices' note-ons, thinning by
// musical weight, lanes that follow the pitch, the level rules, when the
// first note comes, the tail after the music, the plain chart as the game
// reads it, and the descriptions it refuses.
#include "chartgen/chart_builder.h"

#include <gtest/gtest.h>

#include <string>

#include "chart_format/chart_format.h"
#include "contentgen/source_file.h"
#include "tune_fixture.h"

namespace korv::chartgen {
namespace {

using contentgen::ContentError;
using test::kTicksPerStep;
using test::Tune;

// Builds the tune's file, syncs it to the step clock, parses the description as "test.txt" and
// generates at the given level. ContentError from the parse or the generation propagates.
GeneratedChart Make(const Tune& tune, const std::string& description, int level,
                    bool hard = false) {
    return GenerateChart(SyncToStepClock(tune.Build()),
                         ParseChartDescription("test.txt", description), ChartLevel{level, hard});
}

// Returns the refusal text, or "(no refusal)" so that a failed find shows a readable message
// instead of the test stopping. Other exception types pass through.
std::string RefusalOf(const Tune& tune, const std::string& description, int level) {
    try {
        Make(tune, description, level);
    } catch (const ContentError& e) {
        return e.what();
    }
    return "(no refusal)";
}

// Unzips the notes into parallel step and lane vectors for FiguresOf, along with the step start
// times.
ChartFigures Figures(const GeneratedChart& c) {
    std::vector<int> steps, lanes;
    for (const ChartNote& n : c.notes) {
        steps.push_back(n.step);
        lanes.push_back(n.lane);
    }
    return FiguresOf(steps, lanes, c.stepStartsMs);
}

TEST(ChartBuilder, AScaleRunsLaneByLaneAndARepeatedPitchStays) {
    // Eighths at 120 BPM from bar 2: up and down a five-note scale, then a
    // repeated note, four bars of it.
    const std::vector<int> phrase = {60, 62, 64, 65, 67, 65, 64, 62,
                                     60, 60, 60, 60, 62, 64, 65, 67};
    Tune eighths(120);
    // Step 16 is the start of bar 2; each eighth lasts 2 steps.
    int step = 16;
    for (int bar = 0; bar < 4; ++bar)
        for (int p : phrase) {
            eighths.Note(1, step, p, 2);
            step += 2;
        }
    // Closes on step 144, the downbeat of bar 10, so four passes of sixteen eighths plus this note
    // make 65.
    eighths.Note(1, step, 60, 16);
    const GeneratedChart c =
        Make(eighths, "chart density=4.7 phrase=2\nnotes bars=2-10 tracks=1\n", 5);
    // 65 means no note was thinned.
    ASSERT_EQ(c.notes.size(), 65u);
    // The phrase's pitches 60..67 map in order onto lanes 1..5, and the four repeated 60s stay on
    // lane 1.
    const std::vector<int> expected = {1, 2, 3, 4, 5, 4, 3, 2, 1, 1, 1, 1, 2, 3, 4, 5};
    // Only the 64 phrase notes are checked; the closing note's lane is left open.
    for (size_t i = 0; i < 64; ++i) EXPECT_EQ(c.notes[i].lane, expected[i % 16]) << "note " << i;
}

TEST(ChartBuilder, LanesFollowTheContourAndNoLaneHoldsALongStretch) {
    // A melody of steps and leaps over an octave and a half, in sixteenths and
    // eighths, over eight bars.
    Tune tune(100);
    const std::vector<int> pitches = {64, 66, 67, 69, 71, 72, 74, 76, 74, 72, 71,
                                      69, 67, 66, 64, 62, 67, 71, 74, 79, 76, 72,
                                      69, 64, 65, 65, 67, 69, 70, 72, 74, 75};
    int step = 16;
    for (int rep = 0; rep < 4; ++rep)
        for (size_t i = 0; i < pitches.size(); ++i) {
            // Every fourth note is an eighth and the rest are sixteenths, so one pass of 32 notes
            // spans 24 + 8*2 = 40 steps.
            const int len = i % 4 == 3 ? 2 : 1;
            tune.Note(1, step, pitches[i], len);
            step += len;
        }
    for (bool hard : {false, true}) {
        SCOPED_TRACE(hard ? "hard" : "normal");
        const GeneratedChart c =
            Make(tune, "chart density=6.3 max-run=16\nnotes bars=2-11 tracks=1\n", 6, hard);
        // Counts neighbouring pairs whose pitch and lane move the same way, with a held pitch and
        // a held lane counting as agreement.
        int agree = 0, pairs = 0;
        for (size_t i = 1; i < c.notes.size(); ++i) {
            const int dp = c.notes[i].pitch - c.notes[i - 1].pitch;
            const int dl = c.notes[i].lane - c.notes[i - 1].lane;
            ++pairs;
            agree += (dp > 0 && dl > 0) || (dp < 0 && dl < 0) || (dp == 0 && dl == 0);
        }
        // Five lanes cannot follow a run of eight rising notes all the way: it
        // turns back once. Lanes at random would agree half the time.
        EXPECT_GE(agree * 10, pairs * 8) << agree << " of " << pairs << " follow the contour";
        // The lane-run cap holds on both the normal and the hard chart.
        EXPECT_LE(Figures(c).longestLaneRun, kMaxLaneRun);
    }
}

TEST(ChartBuilder, ARepeatedPitchStaysOnANormalChartAndMovesOnAfterFourOnAHardOne) {
    Tune tune(120);
    int step = 16;
    for (int rep = 0; rep < 6; ++rep) {
        // Each rep is one bar of eight repeated eighths and one bar cycling 60, 62, 64, 66, 32
        // steps in all.
        for (int k = 0; k < 8; ++k) tune.Note(1, step + 2 * k, 62, 2);  // eight repeated eighths
        for (int k = 0; k < 8; ++k) tune.Note(1, step + 16 + 2 * k, 60 + (k % 4) * 2, 2);
        step += 32;
    }
    const std::string description = "chart density=4.7\nnotes bars=2-13 tracks=1\n";
    const GeneratedChart normal = Make(tune, description, 5, false);
    const GeneratedChart hard = Make(tune, description, 5, true);
    // Hard changes only the lanes, never which notes are kept.
    ASSERT_EQ(normal.notes.size(), hard.notes.size());
    // On the normal chart the eight repeats share one lane, beyond the cap the hard chart keeps.
    EXPECT_GE(Figures(normal).longestLaneRun, 8) << "the repeats stay on their lane";
    EXPECT_LE(Figures(hard).longestLaneRun, kMaxLaneRun);
}

TEST(ChartBuilder, ThinningKeepsTheHeaviestNotesEvenlySpread) {
    // Sixteenths for eight bars from bar 2 at 120 BPM (8 a second), ending on
    // a downbeat; level 3 at 2.5 a second keeps every beat and some eighths.
    Tune tune(120);
    // 128 sixteenths on steps 16..143, with pitches varied by (s*7) % 12.
    for (int s = 16; s < 16 + 128; ++s) tune.Note(1, s, 60 + (s * 7) % 12);
    tune.Note(1, 144, 60, 16);
    const GeneratedChart c = Make(tune, "chart density=2.5\nnotes bars=2-10 tracks=1\n", 3);
    // 33 beats (eight bars of four plus the downbeat at 144) and 7 eighths make 40.
    EXPECT_EQ(c.notes.size(), 40u);
    int beats = 0;
    for (const ChartNote& n : c.notes) {
        EXPECT_EQ(n.step % 2, 0) << "a sixteenth kept at step " << n.step;
        beats += n.step % 4 == 0;
    }
    EXPECT_EQ(beats, 33) << "every beat, the last downbeat included";
    // The eighths left are spread out: no two within a bar of each other.
    int lastEighth = -100;
    for (const ChartNote& n : c.notes) {
        if (n.step % 4 == 0) continue;
        // At least 12 steps, three beats, between the eighths that are kept.
        EXPECT_GE(n.step - lastEighth, 12) << "step " << n.step;
        lastEighth = n.step;
    }
    const ChartFigures f = Figures(c);
    EXPECT_NEAR(f.meanPerSecond, 2.5, 0.05);
}

TEST(ChartBuilder, TheFirstVoiceListedGivesTheNoteAndTheOthersFillItsGaps) {
    Tune tune(120, 4, 2);
    // Voice 1 plays half notes on steps 16, 24, 32 and 40, while voice 2 plays eighths on every
    // second step.
    tune.Note(1, 16, 72, 8).Note(1, 24, 74, 8).Note(1, 32, 76, 8).Note(1, 40, 77, 8);
    for (int s = 16; s < 48; s += 2) tune.Note(2, s, 48 + s % 5);
    tune.Note(1, 48, 72, 16);
    const GeneratedChart c = Make(tune, "chart density=4.5\nnotes bars=2-4 tracks=1,2\n", 5);
    for (const ChartNote& n : c.notes) {
        // Steps divisible by 8 must come from the first listed voice; every other step is filled
        // from voice 2.
        const bool melody = n.step % 8 == 0;
        EXPECT_EQ(n.track, melody ? 1 : 2) << "step " << n.step;
    }
}

TEST(ChartBuilder, GridAndTremoloTakeOnlyTheNotesMeant) {
    Tune tune(100);
    // A tremolo: each tune note as four repeated sixteenths.
    const std::vector<int> tuneNotes = {62, 64, 65, 67, 69, 67, 65, 64};
    int step = 16;
    for (int rep = 0; rep < 3; ++rep)
        for (int p : tuneNotes) {
            // Four sixteenths per tune note: 24 tune notes plus the closing note make 25 with
            // tremolo=1.
            for (int k = 0; k < 4; ++k) tune.Note(1, step + k, p);
            step += 4;
        }
    tune.Note(1, step, 62, 16);
    const GeneratedChart tremolo =
        Make(tune, "chart density=2.0 max-run=1\nnotes bars=2-8 tracks=1 tremolo=1\n", 2);
    ASSERT_EQ(tremolo.notes.size(), 25u) << "one note per tune note, nothing thinned";
    for (const ChartNote& n : tremolo.notes) EXPECT_EQ(n.step % 4, 0) << "step " << n.step;

    // grid=8 keeps eighth positions only: 24 tune notes of two eighths each, plus the closing
    // note, make 49.
    const GeneratedChart eighths =
        Make(tune, "chart density=3.5\nnotes bars=2-8 tracks=1 grid=8\n", 4);
    ASSERT_EQ(eighths.notes.size(), 49u) << "every eighth, nothing thinned";
    for (const ChartNote& n : eighths.notes) EXPECT_EQ(n.step % 2, 0) << "step " << n.step;
}

TEST(ChartBuilder, TheFirstNoteComesWithinFourSecondsAndOnLevelOneNotBeforeTwo) {
    // Quarter notes from bar 2 to bar 12; at 120 BPM a bar lasts 2 s, at 160
    // BPM 1.5 s.
    auto quarters = [](int bpm) {
        Tune tune(bpm);
        // Quarter notes on steps 16 through 188, bars 2 to 12.
        for (int s = 16; s < 16 * 12; s += 4) tune.Note(1, s, 60 + (s / 4) % 7, 4);
        return tune;
    };
    const struct {
        int bpm;
        int firstBar;
        int level;
        const char* says;  // nullptr: taken, the first note at the bar's start
    } cases[] = {
        {120, 2, 1, nullptr},  // 2.0 s
        {120, 3, 1, nullptr},  // 4.0 s: just in time
        {120, 3, 2, nullptr},
        {120, 4, 1,
         "the first note comes 6.00 s after the start; a chart's first note comes "
         "within 4.00 s: take notes from bar 3 (at 4.00 s) or sooner"},
        {120, 4, 2, "take notes from bar 3"},
        {160, 2, 1,
         "the first note comes 1.50 s after the start; on level 1 it comes 2.00 s or "
         "later, for a beginner to find the keys: start at bar 3"},
        {160, 2, 3, nullptr},
        {160, 3, 1, nullptr},  // 3.0 s
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.bpm << " BPM from bar " << c.firstBar << ", level " << c.level);
        const DensityRange range = LevelDensity(c.level);
        // A density just above the level's minimum, so that only the first note's timing decides
        // each case.
        const std::string description = "chart density=" + std::to_string(range.min + 0.05) +
                                        "\nnotes bars=" + std::to_string(c.firstBar) +
                                        "-12 tracks=1\n";
        const Tune tune = quarters(c.bpm);
        if (c.says) {
            // Matches a fragment of the refusal, and prints the whole refusal when it is missing.
            EXPECT_NE(RefusalOf(tune, description, c.level).find(c.says), std::string::npos)
                << RefusalOf(tune, description, c.level);
        } else {
            const GeneratedChart chart = Make(tune, description, c.level);
            ASSERT_FALSE(chart.notes.empty());
            // Bar b starts on step 16*(b-1), so the first note must be the chosen bar's first
            // quarter.
            EXPECT_EQ(chart.notes.front().step, 16 * (c.firstBar - 1));
        }
    }
}

TEST(ChartBuilder, LevelOneNeverRunsFast) {
    Tune tune(120);
    // A sixteenth on every step from bar 2 to bar 12.
    for (int s = 16; s < 16 * 12; ++s) tune.Note(1, s, 60 + s % 7);
    const GeneratedChart c = Make(tune, "chart density=1.3\nnotes bars=2-12 tracks=1\n", 1);
    // Level 1 never plays more than two sixteenths in a row.
    EXPECT_LE(Figures(c).longestSixteenthRun, 2);
    // Asking level 1 for max-run=5 is refused with a message that names the cap of 4.
    EXPECT_NE(RefusalOf(tune, "chart density=1.3 max-run=5\nnotes bars=2-12 tracks=1\n", 1)
                  .find("at most 4"),
              std::string::npos);
}

TEST(ChartBuilder, TheChartRunsOnEmptyAfterTheMusicUntilTheLastChordHasRungOut) {
    // The last chord is held a bar; the chart goes on with empty steps for
    // the tail that the synced file rings on (chartgen/lockstep.h), at the
    // last tempo, and its rows cover them.
    for (int bpm : {60, 130, 200}) {
        SCOPED_TRACE(testing::Message() << bpm << " BPM");
        // The tempo change at step 12, the start of bar 2 in these 12-step bars, makes the tail
        // use bpm+7 rather than the opening tempo.
        Tune tune(bpm, 3, 1);
        tune.Tempo(12 * kTicksPerStep, bpm + 7);
        for (int s = 12; s < 12 * 8; s += 2) tune.Note(1, s, 60 + (s / 2) % 9, 2);
        // The held note covers steps 96..107, so the music ends at step 108.
        tune.Note(1, 96, 60, 12);  // held through bar 9
        const MidiFile synced = SyncToStepClock(tune.Build());
        const GeneratedChart c = GenerateChart(synced,
                                               ParseChartDescription("t.txt",
                                                                     "chart density=1.7\nnotes "
                                                                     "bars=2-9 tracks=1\n"),
                                               ChartLevel{2, false});
        ASSERT_EQ(MusicSteps(synced), 108);
        // The chart extends the music's 108 steps by the tail that StepsWithTail derives from the
        // tempos.
        EXPECT_EQ(c.stepCount, StepsWithTail(c.tempos, 108));
        const std::vector<int64_t>& starts = c.stepStartsMs;
        // starts has one more entry than there are steps, the end time of the last step.
        ASSERT_EQ(starts.size(), static_cast<size_t>(c.stepCount) + 1);
        // The tail is the fewest steps that last at least kTailMs: one step fewer falls short.
        EXPECT_GE(starts[c.stepCount] - starts[108], kTailMs);
        EXPECT_LT(starts[c.stepCount - 1] - starts[108], kTailMs);
        EXPECT_LE(c.notes.back().step, 96) << "nothing to play in the tail";

        // Round trip through the game's reader with a minimal header of title, music, background,
        // object and extra.
        const ChartReading r = ReadChartText(PlainChartText(c, {"T", "t.mid", "", "", "T"}));
        ASSERT_TRUE(r.errors.empty());
        EXPECT_EQ(r.chart.StepCount, c.stepCount);
        // The bars go on over the tail, a row of empty steps each.
        EXPECT_GT(c.barStarts.size(), 9u);
    }
}

TEST(ChartBuilder, NothingEverLandsOnStepZero) {
    Tune tune(120);
    // Notes begin on step 0 in bar 1, yet the chart's first note must land after it.
    for (int s = 0; s < 64; s += 4) tune.Note(1, s, 60 + s % 5);
    const GeneratedChart c = Make(tune, "chart density=2.1\nnotes bars=1-4 tracks=1\n", 2);
    ASSERT_FALSE(c.notes.empty());
    EXPECT_GT(c.notes.front().step, 0);
}

TEST(ChartBuilder, DescriptionsThatDoNotFitTheTuneOrTheLevelAreRefused) {
    Tune tune(120, 4, 2);
    for (int s = 16; s < 128; s += 2) tune.Note(1, s, 60 + s % 7);
    // The off-grid note in voice 2 that makes tracks=2 refused while tracks=1 is accepted.
    tune.Note(2, 20, 50, 1, 40);  // a swung note in voice 2, bar 2
    for (int s = 32; s < 128; s += 4) tune.Note(2, s, 50);
    // Each case pairs a description and level with a fragment that its refusal must contain.
    const struct {
        const char* description;
        int level;
        const char* says;
    } cases[] = {
        {"chart density=4\nnotes bars=2-8 tracks=1\n", 3, "outside 2.2..3.0"},
        {"chart density=6\nnotes bars=2-3 tracks=1\n", 6, "too few notes"},
        {"chart density=2.5\nnotes bars=2-20 tracks=1\n", 3, "the tune has 8 bars"},
        {"chart density=2.5\nnotes bars=2-8 tracks=3\n", 3, "no track 3"},
        {"chart density=2.5\nnotes bars=2-8 tracks=2\n", 3, "off the sixteenth grid in bar 2"},
        {"chart density=2.5\nnotes bars=2-8 tracks=0\n", 3, "no note-on"},
        {"chart density=2.5\nnotes bars=2-5 tracks=1\nnotes bars=5-8 tracks=1\n", 3, "overlap"},
        {"chart density=2.5\nnotes bars=8-2 tracks=1\n", 3, "rising order"},
        {"chart density=2.5\nnotes bars=2-8 tracks=1,1\n", 3, "twice"},
        {"chart density=2.5\nnotes bars=2-8 tracks=1 grid=3\n", 3, "not one of"},
        {"chart density=2.5 maxrun=2\nnotes bars=2-8 tracks=1\n", 3, "unknown field 'maxrun'"},
        {"chart density=2.5\n", 3, "no notes line"},
        {"notes bars=2-8 tracks=1\n", 3, "needs a 'chart' line"},
        {"chart density=2.5\nnotes bars=2-8 tracks=1\n", 7, "not 1..6"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.description);
        const std::string refusal = RefusalOf(tune, c.description, c.level);
        EXPECT_NE(refusal.find(c.says), std::string::npos) << refusal;
    }
    // Off-grid notes of a voice the chart does not use do not matter.
    EXPECT_NO_THROW(Make(tune, "chart density=2.5\nnotes bars=2-8 tracks=1\n", 3));
}

TEST(ChartBuilder, ThePlainChartReadsBackAsTheGameReadsItAndComesOutTheSameEveryTime) {
    Tune tune(130, 3, 1);
    // Step 96 is the start of bar 9 in 12-step bars, and it reads back as TempoStep[1].
    tune.Tempo(8 * 12 * kTicksPerStep, 150);
    for (int s = 12; s < 12 * 16; s += 2)
        if ((s / 12) % 5 != 3) tune.Note(1, s, 60 + (s / 2) % 9);  // every fifth bar empty
    const std::string description = "chart density=3.4\nnotes bars=2-16 tracks=1\n";
    const GeneratedChart c = Make(tune, description, 4);
    const ChartHeaderText header{"Green[H]", "grn.mid", "", "g.png", "GRN"};
    const std::string text = PlainChartText(c, header);
    // A second chart built from scratch must give byte-identical text.
    EXPECT_EQ(text, PlainChartText(Make(tune, description, 4), header)) << "deterministic";

    const ChartReading r = ReadChartText(text);
    ASSERT_TRUE(r.errors.empty());
    EXPECT_EQ(r.chart.ChartHeader.Title, "Green[H]");
    EXPECT_EQ(r.chart.ChartHeader.MusicFile, "grn.mid");
    EXPECT_EQ(r.chart.ChartHeader.BackImage, "");
    EXPECT_EQ(r.chart.ChartHeader.ObjectImage, "g.png");
    EXPECT_EQ(r.chart.ChartHeader.Extra, "GRN");
    EXPECT_EQ(r.chart.StepCount, c.stepCount);
    EXPECT_EQ(r.chart.NoteCount, static_cast<int>(c.notes.size()));
    // Every note's lane reads back at its step.
    for (const ChartNote& n : c.notes) EXPECT_EQ(r.chart.ChartNotes[n.step], n.lane);
    // Two pairs: the opening 130 BPM and the change to 150.
    ASSERT_EQ(r.pairs.size(), 2u);
    EXPECT_EQ(r.chart.TempoBpm[0], 130);
    EXPECT_EQ(r.chart.TempoStep[1], 96);
    EXPECT_EQ(r.chart.TempoBpm[1], 150);
    EXPECT_NE(text.find("\r\n............\r\n"), std::string::npos) << "an empty bar is a row too";
}

}  // namespace
}  // namespace korv::chartgen
