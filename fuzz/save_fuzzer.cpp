// libFuzzer target over the save file: any bytes as a save file, read over
// the defaults; what was read written again and read back; and the name entry
// and the record pages run on what was read, on a headless platform with keys
// taken from the same bytes. Besides what the sanitizers catch, it stops on a
// broken promise of the reader (ranks and flags within their ranges, at most
// 45 lines taken) and on a save that does not read back as it was written.
//
// The screens draw the game's backdrop: KORV_FUZZ_APP_DIR names a folder
// laid out like the game's (the build's bin folder), with data/bg08.jpg.
#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>

#include "files/file_io.h"
#include "game/game.h"
#include "model/number_text.h"
#include "platform/errors.h"
#include "platform/headless/headless_platform.h"
#include "records/name_entry.h"
#include "records/record_pages.h"
#include "save_format/save_file_format.h"
#include "songs/song_table.h"

namespace {

// Virtual time that a screen may go on waiting after its last key: enough for
// dozens of passes of the name entry, short enough to keep runs fast.
constexpr int64_t kQuietMs = 3000;
constexpr size_t kMaxKeyBytes = 24;

std::string g_appDir;

korv::SongData Defaults() {
    korv::SongData d;
    korv::BuildRankLetters(d);
    korv::InitSongTable(d);
    korv::InitRecords(d);
    return d;
}

void CheckReading(const korv::SongData& d, const korv::SaveReading& r) {
    if (r.linesTaken < 0 || r.linesTaken > korv::kMaxSaveLines) __builtin_trap();
    if (r.stoppedByError != (r.errorLine > 0)) __builtin_trap();
    for (const korv::RankingEntry& e : d.Ranking)
        if (e.Name.size() > 3) __builtin_trap();
    for (const korv::SongEntry& s : d.Songs) {
        if (s.BestRank < 0 || s.BestRank > 15) __builtin_trap();
        if (s.Unlocked != 0 && s.Unlocked != 1) __builtin_trap();
        if (s.MaxRatio < -99 || s.MaxRatio > 999) __builtin_trap();
    }
}

// What the writer keeps: everything of the ranking (a short name comes back
// with blanks before it, a control character as "?") and the four record
// fields of the built-in charts.
void CheckRoundTrip(const korv::SongData& d) {
    const std::string text = korv::SaveFileText(d, [] { return 'Q'; });
    korv::SongData back = Defaults();
    const korv::SaveReading r = korv::ReadSaveText(text, back);
    if (r.stoppedByError || r.linesTaken != korv::kRankingLines + korv::kRecordLinesWritten)
        __builtin_trap();
    for (int k = 0; k < korv::kRankingPlaces; ++k) {
        const korv::RankingEntry &a = d.Ranking[k], &b = back.Ranking[k];
        if (a.Score != b.Score || korv::RightAlignedText(korv::WritableText(a.Name), 3) != b.Name ||
            korv::WritableText(a.Course) != b.Course)
            __builtin_trap();
    }
    for (int k = 0; k < korv::kBuiltInSongs; ++k) {
        const korv::SongEntry &a = d.Songs[k], &b = back.Songs[k];
        if (a.HiScore != b.HiScore || a.BestRank != b.BestRank || a.MaxRatio != b.MaxRatio ||
            a.Unlocked != b.Unlocked)
            __builtin_trap();
    }
}

// Key presses from the input's last bytes, from the platform's present time:
// each byte picks Z, X, C or V, how long it is held and the pause after it.
void ScheduleKeys(korv::HeadlessPlatform& p, std::string_view input) {
    static constexpr char kKeys[] = "ZXCV";
    const std::string_view tail = input.substr(input.size() - std::min(input.size(), kMaxKeyBytes));
    int64_t at = p.Now() + 50;
    for (char c : tail) {
        const auto b = static_cast<unsigned char>(c);
        const int key = kKeys[b & 3];
        const int64_t hold = 20 + ((b >> 2) & 7) * 30;
        p.ScheduleKey(at, true, key);
        p.ScheduleKey(at + hold, false, key);
        at += hold + ((b >> 5) & 7) * 50;
    }
}

// Runs one screen until it returns or its keys run out.
template <typename Screen>
void RunScreen(korv::HeadlessPlatform& p, std::string_view input, Screen screen) {
    ScheduleKeys(p, input);
    try {
        screen();
    } catch (const korv::RunnerTimeout&) {
    } catch (const korv::RuntimeError& e) {
        std::fprintf(stderr, "save_fuzzer: %s\n", e.what());
        std::abort();
    }
}

// One platform for the whole run: its fonts and glyphs are loaded once. Each
// input starts with every key up and no press pending, so the state the
// screens see depends on the input alone (the clock only moves on).
korv::HeadlessPlatform& Screens() {
    static std::ostream nowhere(nullptr);
    static korv::HeadlessPlatform platform(
        [] {
            korv::HeadlessOptions options;
            options.appDir = g_appDir;
            options.audio = false;
            options.quietLimitMs = kQuietMs;
            return options;
        }(),
        nowhere);
    return platform;
}

void ReleaseAllKeys(korv::HeadlessPlatform& p) {
    static constexpr char kKeys[] = "ZXCV";
    for (const char* k = kKeys; *k; ++k) p.ScheduleKey(p.Now(), false, *k);
    p.PumpEvents(0);
    for (const char* k = kKeys; *k; ++k) p.AsyncKeyState(*k);
}

void RunScreens(const korv::SongData& loaded, std::string_view input) {
    korv::HeadlessPlatform& platform = Screens();
    korv::Game g(platform);
    g.LaneKeys = "ZXCVB";
    g.DataDir = g_appDir + "data/";
    g.songs = loaded;
    // A total at, just below or just above one of the five scores.
    const auto first = static_cast<unsigned char>(input[0]);
    const int place = first % korv::kRankingPlaces;
    const int delta = (first / korv::kRankingPlaces) % 3 - 1;
    g.flow.CourseTotal = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{g.songs.Ranking[place].Score} + delta, INT32_MIN, INT32_MAX));
    g.flow.CourseCodes = "-SCB-TOU-FLE";

    ReleaseAllKeys(platform);
    RunScreen(platform, input, [&] { korv::NameEntry(g); });
    ReleaseAllKeys(platform);
    RunScreen(platform, input, [&] { korv::ShowRecords(g); });
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* dir = std::getenv("KORV_FUZZ_APP_DIR");
    if (!dir || !korv::FileExists(std::string(dir) + "/data/bg08.jpg")) {
        std::fprintf(stderr,
                     "save_fuzzer: set KORV_FUZZ_APP_DIR to a folder with data/bg08.jpg "
                     "(the game's build folder bin/)\n");
        std::exit(1);
    }
    g_appDir = std::string(dir) + "/";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    if (size > korv::kMaxSaveFileBytes) return -1;

    korv::SongData d = Defaults();
    const korv::SaveReading r = korv::ReadSaveText(input, d);
    CheckReading(d, r);
    CheckRoundTrip(d);

    const std::string_view line = input.substr(0, std::min<size_t>(size, 512));
    const int16_t key = size > 0 ? data[size / 2] : 0;
    if (korv::DecodeLine(korv::EncodeLine(line, key), key) != line) __builtin_trap();

    if (size > 0) RunScreens(d, input);
    return 0;
}
