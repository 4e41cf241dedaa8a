#include "play/start_play.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include "files/data_names.h"
#include "files/file_io.h"
#include "game/game.h"
#include "media/music.h"
#include "media/vbmp3.h"
#include "model/ticks.h"
#include "model/trimmed.h"
#include "platform/errors.h"
#include "platform/vocabulary.h"
#include "play/judgement.h"
#include "play/render_step.h"
#include "play/result_screens.h"
#include "records/save_data.h"
#include "timing/step_clock.h"

namespace korv {

namespace {

constexpr const char* kReady = "Are You Ready?";
constexpr int kErrorExitCode = 1;

std::string LowerTail(const std::string& s, size_t n) {
    std::string tail = s.size() >= n ? s.substr(s.size() - n) : s;
    for (char& c : tail) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return tail;
}

// Loads a chart picture with the loader its name calls for. The platform's
// loader failing on a file that exists is an error of the stage's preparation.
void LoadChartPicture(Platform& p, SurfaceId target, const std::string& path) {
    if (LowerTail(path, 4) == ".png") {
        p.LoadPng(target, path);
        return;
    }
    const PictureLoadResult r = p.LoadPicture(target, path);
    if (!r.ok) throw RuntimeError(r.errorNumber, r.description);
}

bool ChartFileExists(const Game& g, const std::string& name) {
    return IsInsideDataDir(name) && FileExists(g.DataDir + name);
}

void WarnMissingPicture(Game& g, const std::string& name, const char* consequence) {
    g.platform.MessageBox(std::string("オブジェクト画像ファイル(") + g.DataDir + name +
                              ")がありません。\r" + consequence,
                          kAppTitle, MessageIcon::Exclamation);
}

// Steps that may fail on a file: any failure ends the program after saving.
void PrepareStage(Game& g) {
    Platform& p = g.platform;
    PlayState& s = g.play;
    const ChartHeaderFields& header = g.chart.ChartHeader;
    const SongEntry& song = g.songs.Songs[g.flow.SelectedSong];

    OpenScreen(p, g.DataDir);
    WaitKeysReleased(p, {GameKeyCode(g.LaneKeys, 0)});
    WaitKeysReleased(p, {kKeyEscape});
    for (int i = 0; i < 5; ++i) WaitKeysReleased(p, {GameKeyCode(g.LaneKeys, i)});
    s.PlayNotes = g.chart.ChartNotes;

    p.SetFontSize(18);
    p.SetFontBold(true);
    p.SetForeColor(kYellow);
    p.LoadPng(SurfaceId::PicBG, g.DataDir + song.JacketImage);
    p.BltCopy(SurfaceId::PicBG, 0, 0, 200, 80, SurfaceId::Window, 60, 57);
    if (song.IsHard == 1) p.BltCopy(SurfaceId::PicHard, 0, 0, 32, 32, SurfaceId::Window, 228, 57);
    const std::string ready = kReady;
    for (size_t i = 1; i <= ready.size(); ++i) {
        p.Locate(70, 170);
        p.PrintLine(ready.substr(0, i));
        Wait(p, 70);
    }

    if (header.BackImage.empty()) {
        p.FillBox(SurfaceId::PicBG, 0, 0, 320, 320, kBlack);
    } else if (ChartFileExists(g, header.BackImage)) {
        LoadChartPicture(p, SurfaceId::PicBG, g.DataDir + header.BackImage);
    } else {
        WarnMissingPicture(g, header.BackImage, "背景画像を使用しないでゲームを始めます。");
        p.FillBox(SurfaceId::PicBG, 0, 0, 320, 320, kBlack);
    }

    p.BltCopy(SurfaceId::PicChip0, 0, 0, 352, 32, SurfaceId::PicChip, 0, 0);
    if (!header.ObjectImage.empty()) {
        if (ChartFileExists(g, header.ObjectImage)) {
            LoadChartPicture(p, SurfaceId::PicObj, g.DataDir + header.ObjectImage);
            p.BltCopy(SurfaceId::PicObj, 0, 0, 32, 32, SurfaceId::PicChip, 0, 0);
        } else {
            WarnMissingPicture(g, header.ObjectImage,
                               "デフォルトの画像を使用してゲームを始めます。");
        }
    }
}

// Starts the music and gives the tick of step 0, or nothing when the MP3
// cannot be opened: the stage is then not played. Step 0 is the tick read
// right before the play command, which carries it: the music's first frame
// then lies as far from step 0 in every stage, wherever the mixer happens to
// be in its pass, however long the file took to open.
std::optional<uint32_t> StartMusic(Game& g) {
    Platform& p = g.platform;
    const std::string& name = g.chart.ChartHeader.MusicFile;
    const std::string path = g.DataDir + name;
    const std::string kind = LowerTail(path, 3);
    if (kind == "mid") {
        const uint32_t stepZero = p.TickCount();
        // A MIDI file outside the data folder plays like a missing one: not at all.
        if (IsInsideDataDir(name)) PlayMidi(p, path, p.CueAtTick(stepZero));
        return stepZero;
    }
    if (kind != "mp3") return p.TickCount();
    Mp3Info info{};
    int errorNo = kMp3FileNotFound;
    if (IsInsideDataDir(std::string(Trimmed(name)))) {
        if (vbmp3_open(p, std::string(Trimmed(path)), info) != 0) {
            const uint32_t stepZero = p.TickCount();
            vbmp3_play(p, p.CueAtTick(stepZero));
            vbmp3_setVolume(p, 100, 100);
            return stepZero;
        }
        errorNo = vbmp3_getLastErrorNo(p);
    }
    p.MessageBox("ErrNo : " + std::to_string(errorNo) + " Open Error", kAppTitle,
                 MessageIcon::None);
    return std::nullopt;
}

void ResetPlayState(PlayState& s, const ChartBuffers& chart) {
    InitialTiming(s, chart);
    s.Score = s.Combo = s.MaxCombo = 0;
    s.GreatCount = s.GoodCount = s.OkCount = s.BadCount = 0;
    s.AbortState = kAbortRunning;
    s.GaugeCarry = 0;
    s.JudgeText.clear();
    s.Gauge = 24;
    s.ViewAhead = 16;
    s.ViewBehind = -3;
    s.SpreadBase = 12;
    s.SpreadPerLane = 4;
    s.RowPitch = 16;
    s.JudgeLane = -1;
}

// The stage's loop is time-critical from its first step to its last; the
// screens after it are not, however the loop is left.
class TimeCriticalSpan {
  public:
    explicit TimeCriticalSpan(Platform& p) : p_(p) { p_.SetTimeCritical(true); }
    ~TimeCriticalSpan() { p_.SetTimeCritical(false); }
    TimeCriticalSpan(const TimeCriticalSpan&) = delete;
    TimeCriticalSpan& operator=(const TimeCriticalSpan&) = delete;

  private:
    Platform& p_;
};

void StepBegan(Game& g) {
    const PlayState& s = g.play;
    g.platform.TraceEvent("step " + std::to_string(s.Step) + " " + std::to_string(s.CurrentBpm) +
                          " " + std::to_string(s.StepMs));
    if (g.onStepBegin) g.onStepBegin(g);
}

// The steps from the first to the end of the chart or an abort.
void RunSteps(Game& g) {
    Platform& p = g.platform;
    PlayState& s = g.play;
    StepBegan(g);
    for (;;) {
        if (s.Step >= g.chart.StepCount || s.AbortState != kAbortRunning) break;
        if (TickDiff(p.TickCount(), s.StepStart) >= s.StepMs) {
            AdvanceStep(s);
            RenderStep(g);
            StepBegan(g);
            p.PumpEvents(0);
        }
        PollLaneKeys(g);
        JudgeInput(g);
        if (g.flow.GameMode == kModeFreePlay && p.AsyncKeyState(kKeyEscape) &&
            s.AbortState == kAbortRunning)
            s.AbortState = kAbortQuit;
        // Sleep until a key comes, for a millisecond at most and never past
        // the next step's beginning.
        const int32_t untilNextStep = s.StepMs - TickDiff(p.TickCount(), s.StepStart);
        if (untilNextStep > 0) p.PollInput(std::min<int32_t>(1, untilNextStep));
    }
}

}  // namespace

void StartPlay(Game& g) {
    Platform& p = g.platform;
    PlayState& s = g.play;
    s.StageResult = "00000";
    try {
        PrepareStage(g);
    } catch (const RuntimeError& e) {
        p.MessageBox(e.what(), "エラー" + std::to_string(e.number()), MessageIcon::Exclamation);
        // The stages before this one may have set records: keep them.
        SaveSaveData(g);
        vbmp3_free(p);
        throw GameExit{kErrorExitCode};
    }
    Wait(p, 2500);
    p.SetCaption(g.chart.PlayCaption);
    const std::optional<uint32_t> stepZero = StartMusic(g);
    if (!stepZero) return;
    ResetPlayState(s, g.chart);
    s.StepStart = static_cast<int32_t>(*stepZero);
    PlayLoop(g);
}

void PlayLoop(Game& g) {
    Platform& p = g.platform;
    PlayState& s = g.play;
    {
        const TimeCriticalSpan timeCritical(p);
        RunSteps(g);
    }

    // The frame is where an empty gauge is noticed, but the miss that empties
    // it may come in the pass after the last frame; that stage is failed too.
    if (s.AbortState == kAbortRunning && s.Gauge == 0) s.AbortState = kAbortFailed;
    if (s.AbortState == kAbortRunning) {
        ShowResult(g);
        return;
    }
    PlayMidi(p, "");
    vbmp3_stop(p);
    Wait(p, 1000);
    if (s.AbortState == kAbortFailed) ShowFailed(g);
}

}  // namespace korv
