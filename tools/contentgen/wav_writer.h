#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace korv::contentgen {

struct PcmSound {
    int sampleRate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;  // interleaved frames
};

// A canonical RIFF/WAVE file: one "fmt " chunk (16-bit PCM), one "data" chunk.
std::vector<std::uint8_t> EncodeWav(const PcmSound& sound);
void WriteWav(const PcmSound& sound, const std::filesystem::path& path);

}  // namespace korv::contentgen
