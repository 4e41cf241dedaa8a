/*
 * Finds where the MPEG audio frames of a file's bytes begin and measures the stream. ID3v2 tags at
 * the front and an ID3v1 tag at the back are stepped over. Each position is then tried until a
 * header opens a long enough run of frames of one version, layer and sample rate.
 * ReadMpegFrameHeader parses one header into its fields and frame size, and RunOfFrames walks from
 * header to header by those sizes.
 */
#include "media/mpeg_audio.h"

#include <cstring>

namespace korv {

namespace {

// Kilobits per second by [MPEG-1 or not][layer - 1][index].
constexpr int kBitRates[2][3][16] = {
    {{0, 32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448, 0},
     {0, 32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384, 0},
     {0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 0}},
    {{0, 32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0},
     {0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160, 0}},
};
constexpr int kSampleRates[3] = {44100, 48000, 32000};  // MPEG-1; halved for 2, quartered for 2.5

// Junk before the first frame is searched this far.
constexpr size_t kSearchBytes = 64 * 1024;
// A header at the audio's very start needs this many frames in a row; a header found further in
// needs kRunFurtherIn.
constexpr int kRunAtStart = 2;
constexpr int kRunFurtherIn = 4;

bool SameStream(const MpegFrameHeader& a, const MpegFrameHeader& b) {
    return a.version == b.version && a.layer == b.layer && a.sampleRate == b.sampleRate;
}

size_t SkipId3v2(const std::vector<uint8_t>& bytes) {
    size_t pos = 0;
    // Some files carry more than one tag.
    while (bytes.size() - pos >= 10 && std::memcmp(bytes.data() + pos, "ID3", 3) == 0) {
        const uint8_t* h = bytes.data() + pos;
        // Version bytes of 0xFF and size bytes with their top bit set mean this is not a tag. The
        // size counts seven bits per byte, and flag bit 0x10 adds a ten-byte footer.
        if (h[3] == 0xFF || h[4] == 0xFF || ((h[6] | h[7] | h[8] | h[9]) & 0x80)) break;
        const size_t size =
            (size_t{h[6]} << 21) | (size_t{h[7]} << 14) | (size_t{h[8]} << 7) | h[9];
        const size_t footer = (h[5] & 0x10) ? 10 : 0;
        // A tag that runs past the end leaves no audio: returning the full size makes
        // FindMpegAudio fail.
        if (size + footer > bytes.size() - pos - 10) return bytes.size();
        pos += 10 + size + footer;
    }
    return pos;
}

// Where the audio ends: before an ID3v1 tag, if the stream has one.
size_t AudioEnd(const std::vector<uint8_t>& bytes) {
    const size_t n = bytes.size();
    if (n >= 128 && std::memcmp(bytes.data() + n - 128, "TAG", 3) == 0) return n - 128;
    return n;
}

// Counts frames that follow one another from pos; `exact` tells whether the
// run ended exactly at the end of the audio.
int64_t RunOfFrames(const std::vector<uint8_t>& bytes, size_t pos, size_t end, int64_t limit,
                    const MpegFrameHeader& first, bool& exact) {
    int64_t count = 0;
    exact = false;
    MpegFrameHeader h;
    while (count < limit && end - pos >= 4 && ReadMpegFrameHeader(bytes.data() + pos, h) &&
           SameStream(h, first)) {
        if (static_cast<size_t>(h.frameBytes) > end - pos) break;  // a cut-off last frame
        ++count;
        pos += h.frameBytes;
    }
    // Set from where the walk stopped, so a run cut short by limit is exact only if it also landed
    // on end.
    exact = pos == end;
    return count;
}

}  // namespace

bool ReadMpegFrameHeader(const uint8_t* p, MpegFrameHeader& h) {
    if (p[0] != 0xFF || (p[1] & 0xE0) != 0xE0) return false;
    const int versionBits = (p[1] >> 3) & 3, layerBits = (p[1] >> 1) & 3;
    const int rateIndex = p[2] >> 4, srIndex = (p[2] >> 2) & 3, padding = (p[2] >> 1) & 1;
    // Reserved version, layer, sample-rate and emphasis values are refused, as are bit-rate
    // indices 0 (free format) and 15.
    if (versionBits == 1 || layerBits == 0 || rateIndex == 0 || rateIndex == 15 || srIndex == 3 ||
        (p[3] & 3) == 2)
        return false;
    h.version = versionBits == 3 ? 10 : versionBits == 2 ? 20 : 25;
    h.layer = 4 - layerBits;
    const bool mpeg1 = h.version == 10;
    h.bitRateKbps = kBitRates[mpeg1 ? 0 : 1][h.layer - 1][rateIndex];
    h.sampleRate = kSampleRates[srIndex] / (mpeg1 ? 1 : h.version == 20 ? 2 : 4);
    h.channels = (p[3] >> 6) == 3 ? 1 : 2;
    const int bps = h.bitRateKbps * 1000;
    if (h.layer == 1) {
        h.samplesPerFrame = 384;
        h.frameBytes = (12 * bps / h.sampleRate + padding) * 4;
    } else {
        h.samplesPerFrame = h.layer == 3 && !mpeg1 ? 576 : 1152;
        // MPEG-1 Layer III at 128 kbps and 44100 Hz gives 1152 / 8 * 128000 / 44100 = 417 bytes by
        // integer division, or 418 with padding.
        h.frameBytes = h.samplesPerFrame / 8 * bps / h.sampleRate + padding;
    }
    return true;
}

bool FindMpegAudio(const std::vector<uint8_t>& bytes, MpegStreamInfo& info) {
    const size_t start = SkipId3v2(bytes);
    const size_t end = AudioEnd(bytes);
    if (start >= end) return false;
    const size_t searchEnd = end - start > kSearchBytes ? start + kSearchBytes : end;
    MpegFrameHeader h;
    for (size_t pos = start; pos < searchEnd && end - pos >= 4; ++pos) {
        if (!ReadMpegFrameHeader(bytes.data() + pos, h)) continue;
        const int need = pos == start ? kRunAtStart : kRunFurtherIn;
        bool exact = false;
        const int64_t run = RunOfFrames(bytes, pos, end, need, h, exact);
        // A file too short for the required run still counts, but only when the run begins at the
        // audio's start and ends exactly at its end.
        if (run < need && !(exact && pos == start)) continue;
        info.first = h;
        info.firstFrameOffset = pos;
        // Counted again without a limit, up to the first break in the stream or the end of the
        // audio.
        info.frames = RunOfFrames(bytes, pos, end, INT64_MAX, h, exact);
        // 1000 frames of 1152 samples at 44100 Hz make 1152000000 / 44100 = 26122 ms.
        info.lengthMs = info.frames * h.samplesPerFrame * 1000 / h.sampleRate;
        return true;
    }
    return false;
}

}  // namespace korv
