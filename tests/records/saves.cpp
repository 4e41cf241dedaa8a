#include "saves.h"

#include "save_format/save_file_format.h"
#include "songs/song_table.h"
#include "support/temp_folder.h"

namespace korv::test {

namespace fs = std::filesystem;

SongData DefaultSongs() {
    SongData d;
    BuildRankLetters(d);
    InitSongTable(d);
    InitRecords(d);
    return d;
}

fs::path SavePath(const fs::path& app) {
    return app / "data" / kSaveFileName;
}

void WriteSave(const fs::path& app, const SongData& d) {
    WriteBytes(SavePath(app), SaveFileText(d, [] { return 'Q'; }));
}

std::string SaveOfPlainLines(const std::vector<std::string>& plain) {
    std::string text;
    for (size_t i = 0; i < plain.size(); ++i)
        text += EncodeLine(plain[i], SaveLineKey(static_cast<int>(i))) + "\r\n";
    return text;
}

SongData ReadSave(const fs::path& app) {
    SongData d = DefaultSongs();
    ReadSaveText(ReadBytes(SavePath(app)), d);
    return d;
}

}  // namespace korv::test
