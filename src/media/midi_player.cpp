#include "media/midi_player.h"

#include <SDL.h>
#include <SDL_mixer.h>
#include <fluidsynth.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

#include "files/file_io.h"
#include "media/audio_device.h"

namespace korv {

namespace {

using Bytes = std::vector<uint8_t>;

// SDL_mixer tells effects apart only by their function, so one effect serves
// every attached player (a test may run two platforms at once).
std::mutex gPlayersLock;
std::vector<MidiPlayer*> gPlayers;

uint32_t BigEndian(const Bytes& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i) v = (v << 8) | b[at + i];
    return v;
}

void AppendBigEndian32(Bytes& out, size_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

bool ReadVarLen(const Bytes& b, size_t& at, size_t end, uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4 && at < end; ++i) {
        const uint8_t c = b[at++];
        value = (value << 7) | (c & 0x7F);
        if (!(c & 0x80)) return true;
    }
    return false;
}

int DataBytes(uint8_t status) {
    const uint8_t type = status & 0xF0;
    return type == 0xC0 || type == 0xD0 ? 1 : 2;
}

// FluidSynth keeps to the letter of the file format, where a meta event or a
// system exclusive message ends running status, and so refuses the many files
// whose authors' players carried it on across them. Writing the status out
// again after such an event gives FluidSynth those songs as they were meant.
// A track that does not walk cleanly is left as it is, for FluidSynth to judge.
bool RestoreRunningStatus(const Bytes& b, size_t begin, size_t end, Bytes& out) {
    uint8_t running = 0;
    bool interrupted = false;
    size_t at = begin;
    while (at < end) {
        size_t from = at;
        uint32_t length = 0;
        if (!ReadVarLen(b, at, end, length) || at >= end) return false;
        out.insert(out.end(), b.begin() + from, b.begin() + at);
        const uint8_t c = b[at];
        from = at;
        if (c < 0x80) {
            if (!running) return false;
            if (interrupted) out.push_back(running);
            interrupted = false;
            at += DataBytes(running);
        } else if (c < 0xF0) {
            running = c;
            interrupted = false;
            at += 1 + DataBytes(c);
        } else if (c == 0xF0 || c == 0xF7 || c == 0xFF) {
            at += c == 0xFF ? 2 : 1;
            if (at > end || !ReadVarLen(b, at, end, length)) return false;
            at += length;
            interrupted = running != 0;
        } else {
            return false;
        }
        if (at > end) return false;
        out.insert(out.end(), b.begin() + from, b.begin() + at);
    }
    return true;
}

// Only the chunk layout is checked here: FluidSynth reads a file's events when
// it starts to play it, on the audio thread, and then refuses a broken one
// before any note sounds; but a file that is not even laid out as a Standard
// MIDI File is refused at once, with or without a sound device. Returns the
// header's division, or 0 for such a file.
int PrepareSong(Bytes& b) {
    if (b.size() < 14 || std::memcmp(b.data(), "MThd", 4) != 0) return 0;
    const uint32_t headerLength = BigEndian(b, 4, 4);
    if (headerLength < 6 || headerLength > b.size() - 8) return 0;
    const uint32_t tracks = BigEndian(b, 10, 2);
    const int division = static_cast<int>(BigEndian(b, 12, 2));
    if (tracks == 0 || division == 0) return 0;

    Bytes out(b.begin(), b.begin() + 8 + headerLength);
    size_t at = out.size();
    for (uint32_t found = 0; found < tracks;) {
        if (b.size() - at < 8) return 0;
        const uint32_t length = BigEndian(b, at + 4, 4);
        if (length > b.size() - at - 8) return 0;
        const size_t body = at + 8, end = body + length;
        Bytes track;
        if (std::memcmp(&b[at], "MTrk", 4) == 0) {
            ++found;
            if (!RestoreRunningStatus(b, body, end, track))
                track.assign(b.begin() + body, b.begin() + end);
        } else {
            track.assign(b.begin() + body, b.begin() + end);
        }
        out.insert(out.end(), b.begin() + at, b.begin() + at + 4);
        AppendBigEndian32(out, track.size());
        out.insert(out.end(), track.begin(), track.end());
        at = end;
    }
    b = std::move(out);
    return division;
}

int16_t AddClipped(int16_t a, int16_t b) {
    return static_cast<int16_t>(std::clamp(int{a} + int{b}, -32768, 32767));
}

}  // namespace

MidiPlayer::MidiPlayer(AudioDevice& device) : device_(device) {}

MidiPlayer::~MidiPlayer() {
    Detach();
}

namespace {

// What the mix effect has handed the synthesiser, so that a song can begin on
// a fresh block of the synthesiser's own: it renders whole blocks and hands
// them out in pieces, and a note begins only with the next block. Only under
// gPlayersLock.
int64_t gFramesRendered = 0;

// Adds the synthesiser's next frames to out, or throws them away (out null).
void Render(fluid_synth_t* synth, int16_t* out, int frames) {
    static int16_t scratch[2 * 1024];  // only ever used under gPlayersLock
    constexpr int kScratchFrames = sizeof(scratch) / sizeof(scratch[0]) / 2;
    gFramesRendered += frames;
    while (frames > 0) {
        const int n = std::min(frames, kScratchFrames);
        fluid_synth_write_s16(synth, n, scratch, 0, 2, scratch, 1, 2);
        if (out) {
            for (int i = 0; i < 2 * n; ++i) out[i] = AddClipped(out[i], scratch[i]);
            out += 2 * n;
        }
        frames -= n;
    }
}

// The frames of the block under way that the synthesiser has rendered but not
// yet handed out: rendered before the song began, they hold none of it.
// After a stop the synthesiser runs on unheard this long, faster than real
// time, so that the reverberation of the last notes has died away before the
// next song begins instead of waiting in the synthesiser to sound in it.
constexpr int kRingDownFrames = 44100;
constexpr int kRingDownPerPass = 4;  // passes' worth of it in one pass
int gRingDown = 0;                   // frames still to run; under the synthesiser's lock

// Blocks rendered unheard before a song begins (see MixEffect).
constexpr int kSettleBlocks = 4;

int FramesLeftInBlock(fluid_synth_t* synth) {
    const int block = std::max(fluid_synth_get_internal_bufsize(synth), 1);
    return static_cast<int>((block - gFramesRendered % block) % block);
}

}  // namespace

bool MidiPlayer::sounding() const {
    return player_ && fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING;
}

void MidiPlayer::MixEffect(int, void* stream, int bytes, void*) {
    constexpr int kFrameBytes = kAudioChannels * sizeof(int16_t);
    std::lock_guard hold(gPlayersLock);
    GmSynth& gm = GmSynth::Shared();
    std::lock_guard holdSynth(gm.lock());
    const MixClock& clock = MixClock::Shared();
    auto* out = static_cast<int16_t*>(stream);
    const int frames = bytes / kFrameBytes;
    const auto anySounding = [] {
        return std::any_of(gPlayers.begin(), gPlayers.end(),
                           [](const MidiPlayer* p) { return p->sounding(); });
    };

    // The songs whose first frame lies in this pass, in the order they begin.
    // Kept from pass to pass so that the audio thread does not allocate.
    static std::vector<std::pair<int, MidiPlayer*>> starts;
    starts.clear();
    for (MidiPlayer* p : gPlayers)
        if (p->player_)
            if (const std::optional<int> at = p->start_.OffsetInPass(clock))
                starts.push_back({*at, p});
    std::sort(starts.begin(), starts.end());

    int done = 0;
    for (const auto& [at, p] : starts) {
        // While no song plays the synthesiser is silent; rendering it would
        // only cost time on the audio thread.
        if (anySounding()) {
            Render(gm.synth(), out + 2 * done, at - done);
        } else {
            // A song begins on a fresh block, or its first notes would wait
            // for the end of the one under way. Notes of the last song that
            // were stopped from the game's thread can still be sounding here
            // (the synthesiser has not run since), and would sound in the new
            // song's first block: they are stopped once more, here, and a few
            // blocks where no one hears them let the stop take effect. (With
            // another song playing on, which the game never does, the new one
            // waits for the block.)
            const int block = fluid_synth_get_internal_bufsize(gm.synth());
            fluid_synth_all_sounds_off(gm.synth(), -1);
            Render(gm.synth(), nullptr, FramesLeftInBlock(gm.synth()) + kSettleBlocks * block);
        }
        fluid_player_play(p->player_);
        p->startFrame_ = clock.passFrame() + at;
        done = at;
    }
    if (anySounding()) {
        Render(gm.synth(), out + 2 * done, frames - done);
    } else if (gRingDown > 0) {
        const int n = std::min(gRingDown, kRingDownPerPass * frames);
        Render(gm.synth(), nullptr, n);
        gRingDown -= n;
    }
}

void MidiPlayer::Attach(bool earlyLoad) {
    if (attached_ || !device_.audible()) return;
    if (earlyLoad) GmSynth::Shared().StartLoading();
    bool first = false;
    {
        std::lock_guard hold(gPlayersLock);
        gPlayers.push_back(this);
        first = gPlayers.size() == 1;
    }
    // A post-mix effect sees the whole mix once per callback, after the
    // music and the channels; the synthesiser adds the song to it.
    // Registering takes the mixer's lock, which the effect runs under, so it
    // happens outside ours.
    if (first) Mix_RegisterEffect(MIX_CHANNEL_POST, MixEffect, nullptr, nullptr);
    attached_ = true;
}

void MidiPlayer::Detach() {
    Close();
    if (!attached_) return;
    bool last = false;
    {
        std::lock_guard hold(gPlayersLock);
        gPlayers.erase(std::find(gPlayers.begin(), gPlayers.end(), this));
        last = gPlayers.empty();
    }
    if (last) Mix_UnregisterEffect(MIX_CHANNEL_POST, MixEffect);
    attached_ = false;
}

bool MidiPlayer::Open(const std::string& path) {
    Close();
    Bytes bytes;
    if (!ReadWholeFile(path, file_caps::kMidi, bytes)) return false;
    const int division = PrepareSong(bytes);
    if (division == 0) return false;
    open_ = true;
    division_ = division;
    // Waits for the soundfont, outside the lock the audio thread needs.
    if (!attached_ || !GmSynth::Shared().Ready()) return true;

    GmSynth& gm = GmSynth::Shared();
    std::lock_guard hold(gm.lock());
    // Nothing the last song set up, a program or a controller, carries over.
    fluid_synth_system_reset(gm.synth());
    player_ = new_fluid_player(gm.synth());
    if (player_ && fluid_player_add_mem(player_, bytes.data(), bytes.size()) != FLUID_OK) {
        delete_fluid_player(player_);
        player_ = nullptr;
    }
    return true;
}

void MidiPlayer::Play(int64_t fromMs, const MusicCue& cue) {
    if (!player_) return;
    GmSynth& gm = GmSynth::Shared();
    std::lock_guard hold(gm.lock());
    if (fromMs >= 0) {
        if (fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING) fluid_player_stop(player_);
        fluid_synth_system_reset(gm.synth());
        // The player counts in ticks; a time other than the start is turned
        // into ticks at the tempo in force now, which is exact for a song of
        // one tempo. Seeking back replays the controllers and programs before
        // the new position, so the song sounds there as it should.
        int64_t ticks = 0;
        if (fromMs > 0 && division_ > 0) {
            const int tempo = std::max(fluid_player_get_midi_tempo(player_), 1);
            ticks = std::min<int64_t>(fromMs * 1000 * division_ / tempo, INT_MAX);
        }
        if (fluid_player_seek(player_, static_cast<int>(ticks)) != FLUID_OK) return;
    } else if (fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING) {
        return;  // already going on
    }
    start_.Arm(cue);
}

void MidiPlayer::Stop() {
    if (!player_) return;
    GmSynth& gm = GmSynth::Shared();
    std::lock_guard hold(gm.lock());
    start_.Clear();
    if (fluid_player_get_status(player_) == FLUID_PLAYER_PLAYING) fluid_player_stop(player_);
    // The player only lets its notes go at its next turn, and their release
    // would ring on; a stop is heard at once.
    fluid_synth_all_sounds_off(gm.synth(), -1);
    gRingDown = kRingDownFrames;
}

void MidiPlayer::Close() {
    if (!open_) return;
    open_ = false;
    if (!player_) return;
    GmSynth& gm = GmSynth::Shared();
    std::lock_guard hold(gm.lock());
    // Under the lock the audio thread is not inside the player, and after
    // the stop it will not enter it again.
    start_.Clear();
    fluid_player_stop(player_);
    fluid_player_join(player_);
    delete_fluid_player(player_);
    player_ = nullptr;
    fluid_synth_all_sounds_off(gm.synth(), -1);
    fluid_synth_system_reset(gm.synth());
    gRingDown = kRingDownFrames;
}

std::optional<int64_t> MidiPlayer::startFrame() const {
    std::lock_guard hold(GmSynth::Shared().lock());
    return startFrame_;
}

bool MidiPlayer::playing() const {
    if (!player_) return false;
    std::lock_guard hold(GmSynth::Shared().lock());
    return start_.armed() || sounding();
}

}  // namespace korv
