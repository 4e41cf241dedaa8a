// Short sound effects on one mixer channel of their own: a new effect cuts the
// one still playing instead of queueing behind it.
#pragma once

#include <map>
#include <string>

struct Mix_Chunk;

namespace korv {

class AudioDevice;

class EffectPlayer {
  public:
    explicit EffectPlayer(AudioDevice& device) : device_(device) {}
    ~EffectPlayer();
    EffectPlayer(const EffectPlayer&) = delete;
    EffectPlayer& operator=(const EffectPlayer&) = delete;

    // mode 0 loops, above 0 plays once, below 0 plays once and returns when
    // done. Without a device, or with a missing file, nothing plays.
    void Play(const std::string& path, int mode);
    bool playing() const;
    // Stops the effect and forgets the loaded sounds, before the device closes.
    void Release();

  private:
    Mix_Chunk* Chunk(const std::string& path);

    AudioDevice& device_;
    std::map<std::string, Mix_Chunk*> chunks_;
};

}  // namespace korv
