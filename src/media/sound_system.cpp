/*
 * Builds the three sound paths on one shared AudioDevice and opens and closes them together. The
 * effect, MIDI and MP3 players each hold the device, and the media control layer drives the MIDI
 * player. Close lets every player go before the device closes.
 */
#include "media/sound_system.h"

#include <SDL.h>

#include "media/audio_device.h"
#include "media/effect_player.h"
#include "media/midi_player.h"

namespace korv {

SoundSystem::SoundSystem(Vbmp3::Trace mp3Trace)
    : audio_(std::make_unique<AudioDevice>()),
      effects_(std::make_unique<EffectPlayer>(*audio_)),
      midi_(std::make_unique<MidiPlayer>(*audio_)),
      mci_(std::make_unique<MediaControl>(*midi_)),
      mp3_(std::make_unique<Vbmp3>(*audio_, std::move(mp3Trace))) {}

SoundSystem::~SoundSystem() {
    Close();
}

void SoundSystem::Open(SoundFontLoading loading, AudioOutput output) {
    // SDL reads this hint when the audio device opens, so it must be set before audio_->Open().
    if (output == AudioOutput::Dummy) SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
    // MIDI is attached only when the device opened.
    if (audio_->Open()) midi_->Attach(loading == SoundFontLoading::Early);
}

void SoundSystem::Close() {
    midi_->Detach();
    mp3_->Release();
    effects_->Release();
    audio_->Close();
}

void SoundSystem::PlayWav(const std::string& path, int mode) {
    effects_->Play(path, mode);
}

MciResult SoundSystem::SendMci(const std::string& command, const MusicCue& cue) {
    return mci_->Send(command, cue);
}

bool SoundSystem::audible() const {
    return audio_->audible();
}

}  // namespace korv
