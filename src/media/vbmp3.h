// The MP3 playback library: one file at a time, decoded by libmpg123 as the
// mixer asks for it (see mp3_decoder.h) and added to the mix from the very
// frame its cue asks for. MIDI music and the effects go their own ways, so
// stopping one never stops another.
//
// Error numbers that vbmp3_getLastErrorNo gives after vbmp3_open returned 0:
//
//   1  the library is not initialised (no vbmp3_init, or after vbmp3_free)
//   2  the file does not exist
//   3  the file exists but cannot be read (no permission, a folder, an I/O error)
//   4  the file is no MPEG audio stream (empty, or no frames that follow one another)
//   5  the frames look right but the decoder refuses them
//
// A successful open sets it back to 0. Without an audio device a readable MP3
// stream still opens, and plays silently; a bad file fails just the same, so
// the game behaves alike with and without sound.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "media/audio_device.h"
#include "media/mix_clock.h"
#include "media/mp3_decoder.h"

namespace korv {

class SoundServices;

enum Mp3ErrorNo : int {
    kMp3NoError = 0,
    kMp3NotInitialised = 1,
    kMp3FileNotFound = 2,
    kMp3FileUnreadable = 3,
    kMp3NotMpegAudio = 4,
    kMp3DecoderRefused = 5,
};

// The information record vbmp3_open fills in. The game never reads it.
struct Mp3Info {
    char title[128];   // the file's name without its folder
    char format[128];  // e.g. "MPEG-1 Layer III, 44100 Hz, stereo, 128 kbps"
    int32_t sampleRate;
    int32_t channels;
    int32_t bitRateKbps;  // of the first frame
    int32_t lengthMs;
};
static_assert(sizeof(Mp3Info) == 128 + 128 + 16);

class Vbmp3 : private MusicRenderer {
  public:
    // trace hears every call, with its arguments, for the headless transcript.
    using Trace = std::function<void(const std::string& call, const std::string& args)>;
    Vbmp3(AudioDevice& device, Trace trace);
    ~Vbmp3() override;
    Vbmp3(const Vbmp3&) = delete;
    Vbmp3& operator=(const Vbmp3&) = delete;

    void Init();
    // 0 on failure, with the reason for LastErrorNo; otherwise 1. An open
    // stops and replaces the file opened before.
    int Open(const std::string& path, Mp3Info& info);
    int LastErrorNo();
    // From the beginning, once, sounding from the frame the cue asks for.
    void Play(const MusicCue& cue = {});
    // Percent, 0 to 100 for each side. The mixer's music has one volume,
    // so the louder side sets it.
    void SetVolume(int32_t left, int32_t right);
    void Stop();
    void Free();

    bool playing() const;
    // The frame of the mixer's stream at which the music last began.
    std::optional<int64_t> startFrame() const;
    // Stops and lets go of the mixer, before the device closes.
    void Release();

  private:
    void RenderPass(int16_t* stream, int frames) override;
    void Unload();

    AudioDevice& device_;
    Trace trace_;
    bool initialised_ = false;
    bool heard_ = false;  // among the mixer's music renderers
    int lastError_ = kMp3NoError;
    std::vector<uint8_t> bytes_;  // the decoder reads from these

    // Shared with the audio thread.
    mutable std::mutex lock_;
    Mp3Decoder decoder_;
    CuedStart start_;
    bool playing_ = false;
    std::optional<int64_t> startFrame_;
    int volume_ = 100;
};

// The routines as the game calls them.
void vbmp3_init(SoundServices& p);
int vbmp3_open(SoundServices& p, const std::string& path, Mp3Info& info);
int vbmp3_getLastErrorNo(SoundServices& p);
// The cue says when the music begins; without one, with the next mixing pass.
void vbmp3_play(SoundServices& p, const MusicCue& cue = {});
void vbmp3_setVolume(SoundServices& p, int32_t left, int32_t right);
void vbmp3_stop(SoundServices& p);
void vbmp3_free(SoundServices& p);

}  // namespace korv
