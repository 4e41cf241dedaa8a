#include "media/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <vector>

#include "media/mix_clock.h"

namespace korv {

namespace {

void SayNoDevice(const char* why) {
    // Tests and the headless runner make many platforms in one process; one
    // line is enough for all of them.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr, "korvanthe: no audio device (%s); playing without sound\n", why);
}

std::mutex gRenderersLock;
std::vector<MusicRenderer*> gRenderers;

// The mixer's music slot is the first thing it mixes in a pass, right after
// the pass begins, and nothing else of the game uses it: the moment is the
// pass's own.
void SDLCALL MixPassStart(void*, Uint8* stream, int bytes) {
    const int frames = bytes / (kAudioChannels * static_cast<int>(sizeof(int16_t)));
    MixClock::Shared().BeginPass(MonotonicNowNs(), frames);
    const std::lock_guard hold(gRenderersLock);
    for (MusicRenderer* r : gRenderers) r->RenderPass(reinterpret_cast<int16_t*>(stream), frames);
}

}  // namespace

void AddMusicRenderer(MusicRenderer* renderer) {
    const std::lock_guard hold(gRenderersLock);
    gRenderers.push_back(renderer);
}

void RemoveMusicRenderer(MusicRenderer* renderer) {
    const std::lock_guard hold(gRenderersLock);
    gRenderers.erase(std::remove(gRenderers.begin(), gRenderers.end(), renderer), gRenderers.end());
}

AudioDevice::~AudioDevice() {
    Close();
}

bool AudioDevice::Open() {
    if (audible_) return true;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        SayNoDevice(SDL_GetError());
        return false;
    }
    // No format changes allowed: SDL converts for the hardware, and the
    // mixer's callback always sees the format the synthesiser renders in.
    if (Mix_OpenAudioDevice(kAudioRate, AUDIO_S16SYS, kAudioChannels, kAudioBufferFrames, nullptr,
                            0) != 0) {
        SayNoDevice(Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    Mix_HookMusic(MixPassStart, nullptr);
    Mix_AllocateChannels(8);
    Mix_ReserveChannels(kReservedChannels);
    audible_ = true;
    return true;
}

void AudioDevice::Close() {
    if (!audible_) return;
    audible_ = false;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace korv
