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
constexpr const char* kSaveNotPossibleText =
    "セーブデータを保存できません。このままでは記録が残りません。";
// Beside the save file: a damaged save's bytes, kept before a new save
// replaces it, as savedata.dat.damaged, then savedata.dat.damaged.1 and on,
// so that no copy of an earlier day is ever replaced.
constexpr const char* kDamagedCopySuffix = ".damaged";
constexpr int kLastDamagedCopyNumber = 999;

// Paths in transcript lines are relative to the app folder, like the others.
std::string ForTranscript(Game& g, const std::string& path) {
    const std::string app = AppDir(g.platform);
    return path.compare(0, app.size(), app) == 0 ? path.substr(app.size()) : path;
}

std::string DamagedCopyName(const std::string& path, int number) {
    return path + kDamagedCopySuffix + (number == 0 ? "" : "." + std::to_string(number));
}

// What became of a save file that does not read to its end.
struct KeptCopy {
    bool needed = false;  // the file is damaged (or unreadable) and must be kept
    std::string copy;     // where it was kept; empty when no copy could be made
    std::string failure;  // why not
};

// The reader stops at a damaged line and keeps the defaults for every line
// after it, and the save that follows would write those defaults over the
// records that still stood there. So a save file that does not read to its
// end is copied aside first, under a name no earlier copy has, where a player
// or korvanthe-save can reach it. A file that could not be read at all (too
// large, unreadable) is moved aside whole for the same reason.
KeptCopy KeepDamagedSave(Game& g, const std::string& path) {
    KeptCopy kept;
    std::string bytes;
    const FileResult read = ReadWholeFile(path, kMaxSaveFileBytes, bytes);
    std::string what;
    if (!read) {
        // Nothing to keep, or nothing this run could keep (no file handle left).
        if (read.failure == FileFailure::Missing || read.failure == FileFailure::NotAFile ||
            read.failure == FileFailure::NoHandle)
            return kept;
        what = "cannot be read (" + read.reason + ")";
    } else {
        SongData scratch;
        const SaveReading reading = ReadSaveText(bytes, scratch);
        if (bytes.empty() || !reading.stoppedByError) return kept;
        what = "the game stops reading at line " + std::to_string(reading.errorLine);
    }
    kept.needed = true;
    for (int number = 0; number <= kLastDamagedCopyNumber; ++number) {
        const std::string copy = DamagedCopyName(path, number);
        const FileResult made =
            read ? CreateFileAtomically(copy, bytes) : MoveFileIfAbsent(path, copy);
        if (made) {
            kept.copy = copy;
            break;
        }
        if (made.failure != FileFailure::Taken) {
            kept.failure = made.message;
            return kept;
        }
    }
    if (kept.copy.empty()) {
        kept.failure =
            "every name up to " + DamagedCopyName(path, kLastDamagedCopyNumber) + " is taken";
        return kept;
    }
    g.platform.TraceEvent("keep-damaged-save " + ForTranscript(g, path) + " " +
                          ForTranscript(g, kept.copy));
    std::fprintf(stderr, "korvanthe: %s: %s; the whole file is kept as %s\n", path.c_str(),
                 what.c_str(), kept.copy.c_str());
    return kept;
}

bool SaveFailed(Game& g, const std::string& path, const std::string& reason) {
    g.platform.TraceEvent("save " + ForTranscript(g, path) + " fail " + reason);
    g.platform.MessageBox(std::string(kSaveFailedText) + "\r" + path + ": " + reason, kAppTitle,
                          MessageIcon::Error);
    return false;
}

void LoadSaveFrom(Game& g, const std::string& path) {
    std::string bytes;
    int taken = 0;
    if (ReadWholeFile(path, kMaxSaveFileBytes, bytes))
        taken = ReadSaveText(bytes, g.songs).linesTaken;
    g.platform.TraceEvent("load-save " + ForTranscript(g, path) + " " + std::to_string(taken));
}

}  // namespace

std::string SaveFilePath(const Game& g) {
    return g.SaveDir + kSaveFileName;
}

void LoadSaveIfPresent(Game& g) {
    const std::string path = SaveFilePath(g);
    if (FileExists(path)) {
        LoadSaveFrom(g, path);
        return;
    }
    // Records kept outside a read-only data folder start from the save that
    // folder holds (a portable copy on read-only media), until the first
    // save writes the player's own; the lent file is never written.
    const std::string lent = g.DataDir + kSaveFileName;
    if (!g.DataDir.empty() && g.SaveDir != g.DataDir && NothingAt(path) && FileExists(lent))
        LoadSaveFrom(g, lent);
}

void LoadSaveData(Game& g) {
    LoadSaveFrom(g, SaveFilePath(g));
}

void CheckSaveCanBeWritten(Game& g) {
    const std::string path = SaveFilePath(g);
    const FileResult check = CheckWritable(path, SaveFileText(g.songs, [] { return 'A'; }));
    if (!check)
        g.platform.MessageBox(std::string(kSaveNotPossibleText) + "\r" + path + ": " + check.reason,
                              kAppTitle, MessageIcon::Error);
}

bool SaveSaveData(Game& g) {
    const std::string path = SaveFilePath(g);
    // Only a write killed half-way leaves these; the instance lock keeps any
    // other writer of this file and its copies away.
    RemoveLeftoverTemporaries(path);
    const KeptCopy kept = KeepDamagedSave(g, path);
    if (kept.needed && kept.copy.empty())
        return SaveFailed(
            g, path,
            "damaged, and no copy of it can be made (" + kept.failure + "); it is kept as it is");
    const std::string text = SaveFileText(g.songs, [&g] { return RandomLockedLetter(g.Random); });
    const FileResult written = WriteFileAtomically(path, text);
    if (!written) return SaveFailed(g, path, written.reason);
    g.platform.TraceEvent("save " + ForTranscript(g, path) + " ok");
    return true;
}

}  // namespace korv
