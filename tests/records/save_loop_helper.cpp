// Saves two known states by turns, without end, into FOLDER/savedata.dat, with
// the game's own save: the process that a test kills in the middle of a save.
// Prints "ready" once the first save is on the disk.
//
//   save_loop_helper FOLDER
#include <cstdio>
#include <ostream>
#include <string>

#include "game/game.h"
#include "kill_states.h"
#include "platform/headless/headless_platform.h"
#include "records/save_data.h"
#include "songs/song_table.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: save_loop_helper FOLDER\n");
        return 2;
    }
    korv::HeadlessOptions options;
    options.appDir = argv[1];
    options.audio = false;
    std::ostream nowhere(nullptr);
    korv::HeadlessPlatform platform(options, nowhere);
    korv::Game g(platform);
    g.SaveDir = std::string(argv[1]) + "/";
    korv::SongData defaults;
    korv::BuildRankLetters(defaults);
    korv::InitSongTable(defaults);
    korv::InitRecords(defaults);
    const korv::SongData states[] = {korv::test::KillTestState(defaults, 0),
                                     korv::test::KillTestState(defaults, 1)};
    for (unsigned i = 0;; ++i) {
        g.songs = states[i % 2];
        if (!korv::SaveSaveData(g)) return 1;
        if (i == 0) {
            std::puts("ready");
            std::fflush(stdout);
        }
    }
}
