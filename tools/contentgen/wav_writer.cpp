/*
 * Builds a WAV file in memory from interleaved 16-bit samples and writes it to disk. EncodeWav
 * checks the channel count, rate and frame shape, then appends the RIFF header, the "fmt " chunk
 * and the "data" chunk through the little-endian byte helpers. WriteWav encodes first, so an
 * inconsistent sound throws before the output file is opened.
 */
#include "contentgen/wav_writer.h"

#include <fstream>

#include "contentgen/source_file.h"

namespace korv::contentgen {

namespace {

// WAV is little-endian whatever the host is.
void PutU16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v & 0xFF));
    out.push_back(static_cast<std::uint8_t>((v >> 8) & 0xFF));
}
void PutU32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    // The low half goes first, then the high half, which gives four bytes least significant first.
    PutU16(out, v & 0xFFFF);
    PutU16(out, v >> 16);
}
// The array holds five chars because the literal ends in a NUL; only the four letters are written.
void PutTag(std::vector<std::uint8_t>& out, const char (&tag)[5]) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

std::vector<std::uint8_t> EncodeWav(const PcmSound& sound) {
    // The channel test comes before the modulo, so a channel count of zero never divides. Samples
    // must fill whole frames: 5 samples with 2 channels are refused.
    if (sound.channels < 1 || sound.sampleRate < 1 || sound.samples.size() % sound.channels != 0)
        throw ContentError("cannot encode WAV: inconsistent channel count or sample rate");
    const std::uint32_t bytesPerSample = 2;
    const auto channels = static_cast<std::uint32_t>(sound.channels);
    const auto rate = static_cast<std::uint32_t>(sound.sampleRate);
    const auto dataBytes = static_cast<std::uint32_t>(sound.samples.size() * bytesPerSample);

    std::vector<std::uint8_t> out;
    out.reserve(44 + dataBytes);
    PutTag(out, "RIFF");
    // The RIFF size counts everything after its own 8 bytes: 4 for "WAVE", 24 for the fmt chunk, 8
    // for the data header, then the data. For example, 1000 stereo samples give 2000 data bytes,
    // 2036 here and a 2044-byte file.
    PutU32(out, 36 + dataBytes);
    PutTag(out, "WAVE");
    PutTag(out, "fmt ");
    PutU32(out, 16);
    PutU16(out, 1);  // PCM
    PutU16(out, channels);
    PutU32(out, rate);
    // This is the byte rate. Mono 44100 Hz gives 88200; the next field is the bytes per frame.
    PutU32(out, rate * channels * bytesPerSample);
    PutU16(out, channels * bytesPerSample);
    PutU16(out, bytesPerSample * 8);
    PutTag(out, "data");
    PutU32(out, dataBytes);
    // Casting to uint16 keeps the two's-complement bits, so -1 is written as FF FF.
    for (std::int16_t s : sound.samples) PutU16(out, static_cast<std::uint16_t>(s));
    return out;
}

void WriteWav(const PcmSound& sound, const std::filesystem::path& path) {
    std::vector<std::uint8_t> bytes = EncodeWav(sound);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    // The stream is tested after close, so a failure to open, write or flush is reported.
    if (!out) throw ContentError(path.string() + ": cannot write");
}

}  // namespace korv::contentgen
