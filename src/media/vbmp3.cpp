/*
 * Implements the MP3 library behind the vbmp3_ routines. Open reads the whole file, checks for a
 * run of MPEG frames and hands the bytes to the decoder. Play arms a cued start and registers with
 * the mixer once. The audio thread's RenderPass then decodes and adds samples into the mix. Fields
 * shared with that thread are read and written under lock_; the game-facing calls report to the
 * trace before acting.
 */
#include "media/vbmp3.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstring>

#include "files/file_io.h"
#include "media/audio_device.h"
#include "media/mpeg_audio.h"
#include "media/sound_services.h"

namespace korv {

namespace {

// Read whole, as the decoder streams from memory.
int ReadMp3File(const std::string& path, std::vector<uint8_t>& bytes) {
    const FileResult read = ReadWholeFile(path, file_caps::kMp3, bytes);
    if (read) return kMp3NoError;
    // A missing file gives error 2; any other read failure gives 3.
    return read.failure == FileFailure::Missing ? kMp3FileNotFound : kMp3FileUnreadable;
}

void FillInfo(const std::string& path, const MpegStreamInfo& stream, Mp3Info& info) {
    // Zeroing first leaves unused characters of title and format as zero; snprintf truncates each
    // text to 127 characters.
    std::memset(&info, 0, sizeof info);
    // Only '/' counts as a folder separator; a path without one becomes the title whole.
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::snprintf(info.title, sizeof info.title, "%s", name.c_str());
    const MpegFrameHeader& h = stream.first;
    // Any version other than 10 or 20 is named MPEG-2.5, and any layer other than 1 or 2 is named
    // III.
    const char* version = h.version == 10 ? "MPEG-1" : h.version == 20 ? "MPEG-2" : "MPEG-2.5";
    const char* layer = h.layer == 1 ? "I" : h.layer == 2 ? "II" : "III";
    std::snprintf(info.format, sizeof info.format, "%s Layer %s, %d Hz, %s, %d kbps", version,
                  layer, h.sampleRate, h.channels == 1 ? "mono" : "stereo", h.bitRateKbps);
    info.sampleRate = h.sampleRate;
    info.channels = h.channels;
    info.bitRateKbps = h.bitRateKbps;
    // Clamped so a stream longer than INT32_MAX ms (about 24.8 days) still fits the field.
    info.lengthMs = static_cast<int32_t>(std::min<int64_t>(stream.lengthMs, INT32_MAX));
}

int16_t AddScaled(int16_t a, int16_t b, int percent) {
    // Computed in int and then clamped: a=30000, b=10000 at 50 percent gives 35000, which is
    // stored as 32767.
    return static_cast<int16_t>(std::clamp(int{a} + int{b} * percent / 100, -32768, 32767));
}

}  // namespace

Vbmp3::Vbmp3(AudioDevice& device, Trace trace) : device_(device), trace_(std::move(trace)) {}

Vbmp3::~Vbmp3() {
    Release();
}

void Vbmp3::Init() {
    trace_("vbmp3_init", "");
    initialised_ = true;
}

int Vbmp3::Open(const std::string& path, Mp3Info& info) {
    trace_("vbmp3_open", path);
    // Unloading first means a failed open leaves no earlier file behind.
    Unload();
    if (!initialised_) {
        lastError_ = kMp3NotInitialised;
        return 0;
    }
    lastError_ = ReadMp3File(path, bytes_);
    MpegStreamInfo stream;
    // The frame search runs only after a successful read, so error 2 or 3 is never overwritten by
    // 4.
    if (lastError_ == kMp3NoError && !FindMpegAudio(bytes_, stream)) lastError_ = kMp3NotMpegAudio;
    if (lastError_ == kMp3NoError) {
        // Asked with and without a sound device alike, so that a file fails
        // or opens the same way whether the game is heard or not.
        const std::lock_guard hold(lock_);
        if (!decoder_.Open(bytes_)) lastError_ = kMp3DecoderRefused;
    }
    if (lastError_ != kMp3NoError) {
        bytes_.clear();
        return 0;
    }
    FillInfo(path, stream, info);
    return 1;
}

int Vbmp3::LastErrorNo() {
    trace_("vbmp3_getLastErrorNo", "");
    return lastError_;
}

void Vbmp3::Play(const MusicCue& cue) {
    trace_("vbmp3_play", "");
    // Without a device Play does nothing, so playing() stays false.
    if (!device_.audible()) return;
    {
        const std::lock_guard hold(lock_);
        if (!decoder_.Rewind()) return;
        // This stays false until RenderPass reaches the cued frame.
        playing_ = false;
        start_.Arm(cue);
    }
    // heard_ keeps the object registered with the mixer at most once; Release removes it.
    if (!heard_) {
        AddMusicRenderer(this);
        heard_ = true;
    }
}

void Vbmp3::RenderPass(int16_t* stream, int frames) {
    const std::lock_guard hold(lock_);
    int from = 0;
    if (start_.armed()) {
        // With no value, the cue lies beyond this pass and nothing sounds yet. For example,
        // passFrame 48000 and offset 128 give startFrame_ 48128.
        const std::optional<int> at = start_.OffsetInPass(MixClock::Shared());
        if (!at) return;
        from = *at;
        playing_ = true;
        startFrame_ = MixClock::Shared().passFrame() + from;
    }
    if (!playing_) return;
    static int16_t decoded[2 * 4096];  // only the audio thread renders
    // 8192 samples give 4096 stereo frames.
    constexpr int kDecodedFrames = sizeof(decoded) / sizeof(decoded[0]) / 2;
    while (from < frames) {
        const int want = std::min(frames - from, kDecodedFrames);
        const int got = decoder_.Read(decoded, want);
        int16_t* out = stream + 2 * from;
        // Adds to what is already in the stream rather than overwriting it, scaled by volume_
        // percent.
        for (int i = 0; i < 2 * got; ++i) out[i] = AddScaled(out[i], decoded[i], volume_);
        from += got;
        // A short read means the stream has ended; playback stops without looping.
        if (got < want) {
            playing_ = false;  // the end of the stream
            break;
        }
    }
}

void Vbmp3::SetVolume(int32_t left, int32_t right) {
    trace_("vbmp3_setVolume", std::to_string(left) + " " + std::to_string(right));
    const std::lock_guard hold(lock_);
    // Left 120 and right 30 give 100; negative values give 0.
    volume_ = std::clamp<int32_t>(std::max(left, right), 0, 100);
}

void Vbmp3::Stop() {
    trace_("vbmp3_stop", "");
    const std::lock_guard hold(lock_);
    // The decoder and bytes stay loaded, so Play can start again without Open.
    start_.Clear();
    playing_ = false;
}

void Vbmp3::Free() {
    trace_("vbmp3_free", "");
    Unload();
    // After this, Open fails with error 1 until Init is called again.
    initialised_ = false;
}

std::optional<int64_t> Vbmp3::startFrame() const {
    const std::lock_guard hold(lock_);
    return startFrame_;
}

bool Vbmp3::playing() const {
    const std::lock_guard hold(lock_);
    // A start that is armed but not yet reached counts as playing.
    return start_.armed() || playing_;
}

void Vbmp3::Release() {
    // The renderer is removed before unloading, so the audio thread no longer calls RenderPass.
    if (heard_) {
        RemoveMusicRenderer(this);
        heard_ = false;
    }
    Unload();
}

void Vbmp3::Unload() {
    // Held while the decoder closes so that RenderPass never reads a decoder that is being closed.
    const std::lock_guard hold(lock_);
    start_.Clear();
    playing_ = false;
    decoder_.Close();
    bytes_.clear();
}

// Each routine forwards to the services' Vbmp3.
void vbmp3_init(SoundServices& p) {
    p.Mp3().Init();
}
int vbmp3_open(SoundServices& p, const std::string& path, Mp3Info& info) {
    return p.Mp3().Open(path, info);
}
int vbmp3_getLastErrorNo(SoundServices& p) {
    return p.Mp3().LastErrorNo();
}
void vbmp3_play(SoundServices& p, const MusicCue& cue) {
    p.Mp3().Play(cue);
}
void vbmp3_setVolume(SoundServices& p, int32_t left, int32_t right) {
    p.Mp3().SetVolume(left, right);
}
void vbmp3_stop(SoundServices& p) {
    p.Mp3().Stop();
}
void vbmp3_free(SoundServices& p) {
    p.Mp3().Free();
}

}  // namespace korv
