#include "records/save_data.h"

#include <cstdio>

#include "files/file_io.h"
#include "game/game.h"
#include "model/product.h"
#include "platform/vocabulary.h"
#include "save_format/save_file_format.h"

namespace korv {

namespace {

constexpr const char* kSaveFailedText = "セーブデータを保存できませんでした。";
// Beside the save file: a damaged save's bytes, kept before a new save replaces it.
constexpr const char* kDamagedCopySuffix = ".damaged";

// Paths in transcript lines are relative to the app folder, like the others.
std::string ForTranscript(Game& g, const std::string& path) {
    const std::string app = AppDir(g.platform);
    return path.compare(0, app.size(), app) == 0 ? path.substr(app.size()) : path;
}

// The reader stops at a damaged line and keeps the defaults for every line
// after it, and the save that follows would write those defaults over the
// records that still stood there. So a save file that does not read to its
// end is copied aside first, where a player or korvanthe-save can reach it.
// A file that could not be read at all (too large, unreadable) is moved
// aside whole for the same reason.
void KeepDamagedSave(Game& g, const std::string& path) {
    const std::string copy = path + kDamagedCopySuffix;
    std::string bytes;
    const FileResult read = ReadWholeFile(path, kMaxSaveFileBytes, bytes);
    bool kept = false;
    if (!read) {
        kept = read.failure != FileFailure::Missing && read.failure != FileFailure::NotAFile &&
               std::rename(path.c_str(), copy.c_str()) == 0;
    } else {
        SongData scratch;
        kept = !bytes.empty() && ReadSaveText(bytes, scratch).stoppedByError &&
               WriteFileAtomically(copy, bytes);
    }
    if (kept)
        g.platform.TraceEvent("keep-damaged-save " + ForTranscript(g, path) + " " +
                              ForTranscript(g, copy));
}

}  // namespace

std::string SaveFilePath(const Game& g) {
    return g.SaveDir + kSaveFileName;
}

void LoadSaveIfPresent(Game& g) {
    if (FileExists(SaveFilePath(g))) LoadSaveData(g);
}

void LoadSaveData(Game& g) {
    const std::string path = SaveFilePath(g);
    std::string bytes;
    int taken = 0;
    if (ReadWholeFile(path, kMaxSaveFileBytes, bytes))
        taken = ReadSaveText(bytes, g.songs).linesTaken;
    g.platform.TraceEvent("load-save " + ForTranscript(g, path) + " " + std::to_string(taken));
}

bool SaveSaveData(Game& g) {
    const std::string path = SaveFilePath(g);
    KeepDamagedSave(g, path);
    // Only a write killed half-way leaves these; the instance lock keeps any
    // other writer of this file away.
    RemoveLeftoverTemporaries(path);
    RemoveLeftoverTemporaries(path + kDamagedCopySuffix);
    const std::string text = SaveFileText(g.songs, [&g] { return RandomLockedLetter(g.Random); });
    const FileResult written = WriteFileAtomically(path, text);
    if (written) {
        g.platform.TraceEvent("save " + ForTranscript(g, path) + " ok");
        return true;
    }
    const std::string& reason = written.reason;
    g.platform.TraceEvent("save " + ForTranscript(g, path) + " fail " + reason);
    g.platform.MessageBox(std::string(kSaveFailedText) + "\r" + path + ": " + reason, kAppTitle,
                          MessageIcon::Error);
    return false;
}

}  // namespace korv
