/*
 * Plays effects on the one reserved mixer channel. Each WAV is loaded once and cached by path
 * until Release, which halts the channel and frees every chunk.
 */
#include "media/effect_player.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include "media/audio_device.h"

namespace korv {

EffectPlayer::~EffectPlayer() {
    Release();
}

void EffectPlayer::Release() {
    // The channel is halted before the chunks are freed, so the mixer is no longer playing any of
    // them.
    if (device_.audible()) Mix_HaltChannel(kEffectChannel);
    for (auto& [path, chunk] : chunks_) Mix_FreeChunk(chunk);
    chunks_.clear();
}

Mix_Chunk* EffectPlayer::Chunk(const std::string& path) {
    if (auto it = chunks_.find(path); it != chunks_.end()) return it->second;
    Mix_Chunk* chunk = Mix_LoadWAV(path.c_str());
    if (chunk) chunks_.emplace(path, chunk);  // a missing file is looked for again next time
    return chunk;
}

void EffectPlayer::Play(const std::string& path, int mode) {
    if (!device_.audible()) return;
    Mix_HaltChannel(kEffectChannel);
    Mix_Chunk* chunk = Chunk(path);
    if (!chunk) return;  // a missing effect plays nothing
    // Mode 0 passes -1, which loops without end. For a mode below 0, the call then waits in 1 ms
    // steps until the channel is quiet.
    Mix_PlayChannel(kEffectChannel, chunk, mode == 0 ? -1 : 0);
    if (mode < 0)
        while (Mix_Playing(kEffectChannel)) SDL_Delay(1);
}

bool EffectPlayer::playing() const {
    return device_.audible() && Mix_Playing(kEffectChannel);
}

}  // namespace korv
