#include "wav_writer.hpp"

#include <fstream>

#include "source_file.hpp"

namespace contentgen {

namespace {

// WAV is little-endian whatever the host is.
void put_u16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    put_u16(out, v & 0xFFFF);
    put_u16(out, v >> 16);
}
void put_tag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> encode_wav(const PcmSound& sound) {
    if (sound.channels < 1 || sound.sample_rate < 1 || sound.samples.size() % sound.channels != 0)
        throw ContentError("cannot encode WAV: inconsistent channel count or sample rate");
    const std::uint32_t bytes_per_sample = 2;
    const auto channels = static_cast<std::uint32_t>(sound.channels);
    const auto rate = static_cast<std::uint32_t>(sound.sample_rate);
    const auto data_bytes = static_cast<std::uint32_t>(sound.samples.size() * bytes_per_sample);

    std::vector<std::uint8_t> out;
    out.reserve(44 + data_bytes);
    put_tag(out, "RIFF");
    put_u32(out, 36 + data_bytes);
    put_tag(out, "WAVE");
    put_tag(out, "fmt ");
    put_u32(out, 16);
    put_u16(out, 1);  // PCM
    put_u16(out, channels);
    put_u32(out, rate);
    put_u32(out, rate * channels * bytes_per_sample);
    put_u16(out, channels * bytes_per_sample);
    put_u16(out, bytes_per_sample * 8);
    put_tag(out, "data");
    put_u32(out, data_bytes);
    for (std::int16_t s : sound.samples) put_u16(out, static_cast<std::uint16_t>(s));
    return out;
}

void write_wav(const PcmSound& sound, const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes = encode_wav(sound);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) throw ContentError(path.string() + ": cannot write");
}

}  // namespace contentgen
