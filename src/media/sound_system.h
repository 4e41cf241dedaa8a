// The game's three sound paths on one mixer: short effects, MIDI music behind
// the media control commands, and MP3 music through the MP3 library. They are
// independent: stopping one never stops another. The mixer opens once, when
// the window comes up; without an audio device every call still succeeds and
// nothing sounds.
#pragma once

#include <memory>
#include <string>

#include "media/mci.h"
#include "media/vbmp3.h"

namespace korv {

class AudioDevice;
class EffectPlayer;
class MidiPlayer;

// Early starts loading the MIDI soundfont in the background at once, so that
// the first song does not wait for it; OnFirstSong leaves that to the first
// MIDI file opened, for runs that may never play one.
enum class SoundFontLoading { Early, OnFirstSong };
// Dummy plays through SDL's dummy audio driver, which keeps the time of a
// sound card without one.
enum class AudioOutput { System, Dummy };

class SoundSystem {
  public:
    // mp3Trace hears every call of the MP3 library, with its arguments.
    explicit SoundSystem(Vbmp3::Trace mp3Trace);
    ~SoundSystem();
    SoundSystem(const SoundSystem&) = delete;
    SoundSystem& operator=(const SoundSystem&) = delete;

    // Opens the mixer once; without a device the game stays silent, said once.
    void Open(SoundFontLoading loading, AudioOutput output = AudioOutput::System);
    // Everything that plays lets go of the mixer before it closes.
    void Close();

    // mode 0 loops, above 0 plays once, below 0 plays once and returns when it
    // has finished. One effect at a time: a new one cuts the old.
    void PlayWav(const std::string& path, int mode);
    MciResult SendMci(const std::string& command, const MusicCue& cue = {});
    Vbmp3& mp3() { return *mp3_; }

    bool audible() const;
    EffectPlayer& effects() { return *effects_; }
    MidiPlayer& midi() { return *midi_; }
    const MediaControl& mci() const { return *mci_; }

  private:
    // The players hold on to the device, so it goes last.
    std::unique_ptr<AudioDevice> audio_;
    std::unique_ptr<EffectPlayer> effects_;
    std::unique_ptr<MidiPlayer> midi_;
    std::unique_ptr<MediaControl> mci_;
    std::unique_ptr<Vbmp3> mp3_;
};

}  // namespace korv
