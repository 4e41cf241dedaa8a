#include "platform/effect_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>

namespace korv {

namespace {
constexpr int kEffectChannel = 0;
// Small enough that an effect follows its key press without a noticeable lag.
constexpr int kAudioBufferFrames = 512;
}  // namespace

EffectPlayer::EffectPlayer() {
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "korvanthe: no audio device (%s); playing without sound\n",
                     SDL_GetError());
        return;
    }
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, kAudioBufferFrames) != 0) {
        std::fprintf(stderr, "korvanthe: no audio device (%s); playing without sound\n",
                     Mix_GetError());
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return;
    }
    Mix_AllocateChannels(8);
    Mix_ReserveChannels(1);  // the effect channel is never handed out to anything else
    audible_ = true;
}

EffectPlayer::~EffectPlayer() {
    if (!audible_) return;
    Mix_HaltChannel(-1);
    for (auto& [path, chunk] : chunks_)
        if (chunk) Mix_FreeChunk(chunk);
    Mix_CloseAudio();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* EffectPlayer::Chunk(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk) chunks_.emplace(path, chunk);  // a missing file is looked for again next time
    return chunk;
}

void EffectPlayer::Play(const std::string& path, int mode) {
    if (!audible_) return;
    Mix_HaltChannel(kEffectChannel);
    Mix_Chunk* chunk = Chunk(path);
    if (!chunk) return;  // a missing effect plays nothing
    Mix_PlayChannel(kEffectChannel, chunk, mode == 0 ? -1 : 0);
    if (mode < 0)
        while (Mix_Playing(kEffectChannel)) SDL_Delay(1);
}

}  // namespace korv
