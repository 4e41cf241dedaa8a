// Short sound effects on one mixer channel of their own: a new effect cuts the
// one still playing instead of queueing behind it.
#pragma once

#include <map>
#include <string>

struct Mix_Chunk;

namespace korv {

class EffectPlayer {
public:
    // Opens the audio device. Without one the player stays silent and says so
    // once on standard error; no call fails because of it.
    EffectPlayer();
    ~EffectPlayer();

    bool audible() const { return audible_; }
    // mode 0 loops, above 0 plays once, below 0 plays once and returns when done.
    void Play(const std::string& path, int mode);

private:
    Mix_Chunk* Chunk(const std::string& path);

    bool audible_ = false;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace korv
