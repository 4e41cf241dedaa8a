// The name entry with a preview, the ranking and the three record pages,
// pixel for pixel, against reviewed pictures.
#include "support/golden.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "game_run.h"
#include "records/name_entry.h"
#include "saves.h"
#include "support/app_folder.h"
#include "support/sim_run.h"
#include "support/temp_folder.h"

namespace korv::test {
namespace {

namespace fs = std::filesystem;

// The shot at 250 comes after the taps at 50 and 150 have both been seen, and the run stops at 300
// while the entry still waits for a third character.
TEST(Golden, NameEntryWithAPreview) {
    const AppFolder app;
    GameRunOptions o;
    // "A" committed, "B" on offer at the second place.
    o.script = "50 tap v\n150 tap c\n";
    o.untilMs = 300;
    o.shots = {{250, (app.path() / "name-entry.png").string()}};
    o.prepare = [](Game& g) {
        // 26000 falls between 25000 and 30000 of the default ranking, so the total takes the
        // second place.
        g.flow.CourseTotal = 26000;
        g.flow.CourseCodes = "-SCB-TOU-FLE";
    };
    RunInGame(app.path(), o, [](Game& g) { NameEntry(g); });
    ExpectSameAsGolden(app.path() / "name-entry.png", Golden("name-entry.png"));
}

TEST(Golden, Ranking) {
    const AppFolder app;
    // Each line holds a score in seven cells, a name in three, then the course; the top line's
    // 2401200 fills all seven score cells.
    WriteBytes(SavePath(app.path()),
               SaveOfPlainLines({"2401200ABCSCB-TOU-FLE-KIR-ISK", "  26000AB SCB-TOU-FLE",
                                 "  25000O..TRO", "  20000KORTRO", "  15000VAN"}));
    const fs::path shot = app.path() / "ranking.png";
    // C twice and V at 3250 choose RANKING, which is drawn at 3300; the shot comes 50 ms later.
    RunSim(app.path(), "3050 tap c\n3150 tap c\n3250 tap v\n",
           {"--until", "3400", "--shot", "3350:" + shot.string()});
    ExpectSameAsGolden(shot, Golden("ranking.png"));
}

TEST(Golden, RecordPages) {
    const AppFolder app;
    SongData d = DefaultSongs();
    // Scores step by 37123 so no two rows print alike; ranks cycle through twelve values and
    // ratios fall by 3 per song.
    for (int k = 0; k < kBuiltInSongs; ++k) {
        d.Songs[k].HiScore = 100000 + 37123 * k;
        d.Songs[k].BestRank = static_cast<int16_t>(k % 12);
        d.Songs[k].MaxRatio = static_cast<int16_t>(100 - 3 * k);
    }
    // Song 11 keeps a zero score and ratio among the stored records.
    d.Songs[11].HiScore = 0;
    d.Songs[11].MaxRatio = 0;
    WriteSave(app.path(), d);
    const char* names[] = {"records-score.png", "records-ratio.png", "records-skill.png"};
    std::vector<std::string> args = {"--until", "3700"};
    // One shot per page, 50 ms after it comes up: the score page at 3400, the ratio page after the
    // V at 3500, the skill page after the V at 3600.
    for (int page = 0; page < 3; ++page) {
        args.push_back("--shot");
        args.push_back(std::to_string(3450 + 100 * page) + ":" +
                       (app.path() / names[page]).string());
    }
    RunSim(app.path(), "3050 tap c\n3150 tap c\n3250 tap c\n3350 tap v\n3500 tap v\n3600 tap v\n",
           args);
    for (const char* name : names) ExpectSameAsGolden(app.path() / name, Golden(name));
}

}  // namespace
}  // namespace korv::test
