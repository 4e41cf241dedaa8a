#include "media/audio_device.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <atomic>
#include <cstdio>

namespace korv {

namespace {

void SayNoDevice(const char* why) {
    // Tests and the headless runner make many platforms in one process; one
    // line is enough for all of them.
    static std::atomic<bool> said{false};
    if (!said.exchange(true))
        std::fprintf(stderr, "korvanthe: no audio device (%s); playing without sound\n", why);
}

}  // namespace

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
    Mix_AllocateChannels(8);
    Mix_ReserveChannels(kReservedChannels);
    audible_ = true;
    return true;
}

void AudioDevice::Close() {
    if (!audible_) return;
    audible_ = false;
    Mix_HaltMusic();
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

}  // namespace korv
