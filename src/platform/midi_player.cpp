#include "platform/midi_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/audio_device.h"

namespace korv {

namespace {

// SDL_mixer tells effects apart only by their function, so one effect serves
// every attached player (a test may run two platforms at once).
std::mutex gPlayersLock;
std::vector<MidiPlayer*> gPlayers;

}  // namespace

MidiPlayer::MidiPlayer(AudioDevice& device) : device_(device), sequencer_(GmSynth::Shared()) {}

MidiPlayer::~MidiPlayer() { Detach(); }

void MidiPlayer::MixEffect(int, void* stream, int bytes, void*) {
    constexpr int kFrameBytes = kAudioChannels * sizeof(int16_t);
    std::lock_guard hold(gPlayersLock);
    for (MidiPlayer* player : gPlayers)
        player->sequencer_.MixInto(static_cast<int16_t*>(stream), bytes / kFrameBytes);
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
    // music and the channels; the sequencer adds the song to it. Registering
    // takes the mixer's lock, which the effect runs under, so it happens
    // outside ours.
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
    auto song = std::make_shared<MidiSong>();
    std::string why;
    if (!LoadMidiSong(path, *song, why)) return false;
    if (attached_) sequencer_.Load(std::move(song));
    open_ = true;
    return true;
}

void MidiPlayer::Play(int64_t fromMs) {
    if (!open_ || !attached_) return;
    if (fromMs < 0)
        sequencer_.Start(sequencer_.positionUs());
    else
        sequencer_.Start(fromMs * 1000);
}

void MidiPlayer::Stop() {
    if (open_ && attached_) sequencer_.Stop();
}

void MidiPlayer::Close() {
    if (!open_) return;
    sequencer_.Unload();
    open_ = false;
}

}  // namespace korv
