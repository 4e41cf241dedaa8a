#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace contentgen {

struct PcmSound {
    int sample_rate = 44100;
    int channels = 1;
    std::vector<std::int16_t> samples;  // interleaved frames
};

// A canonical RIFF/WAVE file: one "fmt " chunk (16-bit PCM), one "data" chunk.
std::vector<std::uint8_t> encode_wav(const PcmSound& sound);
void write_wav(const PcmSound& sound, const std::filesystem::path& path);

}  // namespace contentgen
