#include "media/vbmp3.h"

#include <SDL.h>
#include <SDL_mixer.h>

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
    return read.failure == FileFailure::Missing ? kMp3FileNotFound : kMp3FileUnreadable;
}

void FillInfo(const std::string& path, const MpegStreamInfo& stream, Mp3Info& info) {
    std::memset(&info, 0, sizeof info);
    const size_t slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::snprintf(info.title, sizeof info.title, "%s", name.c_str());
    const MpegFrameHeader& h = stream.first;
    const char* version = h.version == 10 ? "MPEG-1" : h.version == 20 ? "MPEG-2" : "MPEG-2.5";
    const char* layer = h.layer == 1 ? "I" : h.layer == 2 ? "II" : "III";
    std::snprintf(info.format, sizeof info.format, "%s Layer %s, %d Hz, %s, %d kbps", version,
                  layer, h.sampleRate, h.channels == 1 ? "mono" : "stereo", h.bitRateKbps);
    info.sampleRate = h.sampleRate;
    info.channels = h.channels;
    info.bitRateKbps = h.bitRateKbps;
    info.lengthMs = static_cast<int32_t>(std::min<int64_t>(stream.lengthMs, INT32_MAX));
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
    Unload();
    if (!initialised_) {
        lastError_ = kMp3NotInitialised;
        return 0;
    }
    lastError_ = ReadMp3File(path, bytes_);
    MpegStreamInfo stream;
    if (lastError_ == kMp3NoError && !FindMpegAudio(bytes_, stream)) lastError_ = kMp3NotMpegAudio;
    if (lastError_ == kMp3NoError && device_.audible()) {
        // The decoder reads straight from the bytes, which live as long as
        // the music does.
        // SDL counts the bytes in an int; the cap keeps them well inside it.
        static_assert(file_caps::kMp3 <= static_cast<size_t>(INT_MAX));
        SDL_RWops* rw = bytes_.size() <= static_cast<size_t>(INT_MAX)
                            ? SDL_RWFromConstMem(bytes_.data(), static_cast<int>(bytes_.size()))
                            : nullptr;
        music_ = rw ? Mix_LoadMUSType_RW(rw, MUS_MP3, SDL_TRUE) : nullptr;
        if (!music_) lastError_ = kMp3DecoderRefused;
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

void Vbmp3::Play() {
    trace_("vbmp3_play", "");
    if (!music_) return;
    Mix_VolumeMusic(volume_ * MIX_MAX_VOLUME / 100);
    Mix_PlayMusic(music_, 0);
}

void Vbmp3::SetVolume(int32_t left, int32_t right) {
    trace_("vbmp3_setVolume", std::to_string(left) + " " + std::to_string(right));
    volume_ = std::clamp<int32_t>(std::max(left, right), 0, 100);
    if (device_.audible()) Mix_VolumeMusic(volume_ * MIX_MAX_VOLUME / 100);
}

void Vbmp3::Stop() {
    trace_("vbmp3_stop", "");
    if (music_) Mix_HaltMusic();
}

void Vbmp3::Free() {
    trace_("vbmp3_free", "");
    Unload();
    initialised_ = false;
}

bool Vbmp3::playing() const {
    return music_ && Mix_PlayingMusic();
}

void Vbmp3::Release() {
    Unload();
}

void Vbmp3::Unload() {
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(music_);
        music_ = nullptr;
    }
    bytes_.clear();
}

void vbmp3_init(SoundServices& p) {
    p.Mp3().Init();
}
int vbmp3_open(SoundServices& p, const std::string& path, Mp3Info& info) {
    return p.Mp3().Open(path, info);
}
int vbmp3_getLastErrorNo(SoundServices& p) {
    return p.Mp3().LastErrorNo();
}
void vbmp3_play(SoundServices& p) {
    p.Mp3().Play();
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
