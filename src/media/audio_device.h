// The one opened mixer that the effects, the MIDI music and the MP3 music
// share. It is opened once per run and is the only thing that tells the player
// there is no sound; everything built on it stays silent without a device and
// never fails because of it.
#pragma once

#include <cstdint>

namespace korv {

// The mixer always runs in this one format, converted by SDL to whatever the
// hardware wants, so the MIDI synthesiser can render straight into the mix.
inline constexpr int kAudioRate = 44100;
inline constexpr int kAudioChannels = 2;  // interleaved signed 16-bit stereo
// One mixing pass: 11.6 ms. Music cued to a moment begins one pass and a
// little more after it (see mix_clock.h), so a shorter pass would bring it
// closer; but with 256 frames the audio thread, woken late now and then on a
// busy machine, handed a pass on later than a sound card with one pass queued
// could wait for, in 8 of 84 measured stages (docs/PERFORMANCE.md), and with
// 512 in none. Short enough too that an effect follows its key press without
// a noticeable lag.
inline constexpr int kAudioBufferFrames = 512;

// Mixer channels handed out by name; the rest are never used.
inline constexpr int kEffectChannel = 0;
inline constexpr int kReservedChannels = 1;

// What adds music to every mixing pass, on the audio thread, once the mixer's
// clock has marked the pass. It adds to what the pass holds.
class MusicRenderer {
  public:
    virtual ~MusicRenderer() = default;
    virtual void RenderPass(int16_t* stream, int frames) = 0;
};
// A renderer is heard from the next pass on, and not after the removal returns.
void AddMusicRenderer(MusicRenderer* renderer);
void RemoveMusicRenderer(MusicRenderer* renderer);

class AudioDevice {
  public:
    AudioDevice() = default;
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Opens the mixer; a second call changes nothing. Without a device it
    // says so once on standard error and returns false.
    bool Open();
    // Everything that plays through the mixer must have let go of it first.
    void Close();
    bool audible() const { return audible_; }

  private:
    bool audible_ = false;
};

}  // namespace korv
