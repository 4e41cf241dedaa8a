/*
 * Composes the play field in PicMain from rows 32 to 319 of the backdrop, the notes and the key
 * markers, then copies it to the window 32 rows down. The top strip is redrawn from the backdrop's
 * first 32 rows on every frame, so the texts printed there never pile up.
 */
#include "play/render_step.h"

#include "game/game.h"
#include "model/ticks.h"
#include "platform/vocabulary.h"
#include "timing/step_clock.h"

namespace korv {

namespace {

constexpr int kJudgeWordMs = 500;

void DrawNotes(Game& g) {
    Platform& p = g.platform;
    const PlayState& s = g.play;
    // Far to near, so nearer notes cover farther ones and passed notes come last.
    for (int d = s.ViewAhead; d >= s.ViewBehind; --d) {
        if (s.Step + d < 0) break;
        const int n = NoteAt(s, s.Step + d);
        if (n == 0) continue;
        // With SpreadBase 12 and SpreadPerLane 4, at d 0 lanes 1 and 5 sit at x 16 and 272, over
        // their key markers. At d 16 both reach 144, since 16 + 16 * 8 = 272 + 16 * (12 - 20), so
        // the lanes meet far off. y grows 16 pixels per step from the marker row.
        const auto x = static_cast<int16_t>(64 * n + d * (s.SpreadBase - n * s.SpreadPerLane) - 48);
        const int y = d * s.RowPitch + 32;
        p.BltMasked(SurfaceId::PicChip, SurfaceId::PicChipMask, 0, 0, 32, 32, SurfaceId::PicMain, x,
                    y);
    }
}

void DrawKeyMarkers(Game& g) {
    Platform& p = g.platform;
    for (int i = 0; i < 5; ++i) {
        // The live key state: a held key shows white even with nothing to judge.
        const int sourceX = GameKeyDown(p, g.LaneKeys, i) ? 32 * i + 192 : 32 * i + 32;
        p.BltMasked(SurfaceId::PicChip, SurfaceId::PicChipMask, sourceX, 0, 32, 32,
                    SurfaceId::PicMain, 64 * i + 16, 32);
    }
}

}  // namespace

void RenderStep(Game& g) {
    Platform& p = g.platform;
    PlayState& s = g.play;
    ApplyTempoChange(s, g.chart);
    p.BltCopy(SurfaceId::PicBG, 0, 32, 320, 288, SurfaceId::PicMain, 0, 0);
    DrawNotes(g);
    DrawKeyMarkers(g);
    p.BltCopy(SurfaceId::PicMain, 0, 0, 320, 288, SurfaceId::Window, 0, 32);

    // The word shows for 500 ms after its judgement; before the first judgement the text is empty
    // and nothing is printed.
    if (!s.JudgeText.empty() && TickDiff(p.TickCount(), s.JudgeTime) < kJudgeWordMs) {
        p.SetFontBold(true);
        PrintAt(p, 64 * s.JudgeLane + 8, 44, kWhite, 12, s.JudgeText);
    }

    p.BltCopy(SurfaceId::PicBG, 0, 0, 320, 32, SurfaceId::Window, 0, 0);
    p.SetFontBold(true);
    PrintAt(p, 16, 4, kWhite, 16, "SCORE:" + std::to_string(s.Score));
    PrintAt(p, 188, 4, kWhite, 16, "COMBO:" + std::to_string(s.Combo));
    PrintAt(p, 224, 296, kWhite, 16, "BPM:" + std::to_string(s.CurrentBpm));

    p.OutlineBox(SurfaceId::Window, 8, 25, 309, 30, kWhite);
    if (s.Gauge == 0) s.AbortState = kAbortFailed;
    // Each gauge point is 3 pixels wide, so a full gauge of 100 ends at x 308, inside the
    // outline's right edge at 309.
    p.FillBox(SurfaceId::Window, 8, 26, 8 + 3 * s.Gauge, 29, kWhite);
    p.Refresh();
}

}  // namespace korv
