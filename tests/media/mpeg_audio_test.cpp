// Telling MPEG audio streams from other files by their frames.
#include "media/mpeg_audio.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "support/build_paths.h"

namespace korv::test {
namespace {

using Bytes = std::vector<uint8_t>;

TEST(MpegAudio, FrameHeaders) {
    const struct {
        Bytes header;
        int version, layer, kbps, rate, channels, bytes, samples;
    } valid[] = {
        {{0xFF, 0xFB, 0x90, 0x00}, 10, 3, 128, 44100, 2, 417, 1152},
        {{0xFF, 0xFB, 0x92, 0x00}, 10, 3, 128, 44100, 2, 418, 1152},  // padded
        {{0xFF, 0xFB, 0x90, 0xC0}, 10, 3, 128, 44100, 1, 417, 1152},  // mono
        {{0xFF, 0xFA, 0x94, 0x00}, 10, 3, 128, 48000, 2, 384, 1152},  // with a checksum
        {{0xFF, 0xF3, 0x80, 0x00}, 20, 3, 64, 22050, 2, 208, 576},
        {{0xFF, 0xE3, 0x80, 0x00}, 25, 3, 64, 11025, 2, 417, 576},
        {{0xFF, 0xFD, 0x90, 0x00}, 10, 2, 160, 44100, 2, 522, 1152},
        {{0xFF, 0xFF, 0x90, 0x00}, 10, 1, 288, 44100, 2, 312, 384},
    };
    for (const auto& c : valid) {
        SCOPED_TRACE(testing::PrintToString(c.header));
        MpegFrameHeader h;
        ASSERT_TRUE(ReadMpegFrameHeader(c.header.data(), h));
        EXPECT_EQ(h.version, c.version);
        EXPECT_EQ(h.layer, c.layer);
        EXPECT_EQ(h.bitRateKbps, c.kbps);
        EXPECT_EQ(h.sampleRate, c.rate);
        EXPECT_EQ(h.channels, c.channels);
        EXPECT_EQ(h.frameBytes, c.bytes);
        EXPECT_EQ(h.samplesPerFrame, c.samples);
    }
    const Bytes invalid[] = {
        {0xFE, 0xFB, 0x90, 0x00},  // no sync
        {0xFF, 0xDB, 0x90, 0x00},  // sync one bit short
        {0xFF, 0xEB, 0x90, 0x00},  // reserved version
        {0xFF, 0xF9, 0x90, 0x00},  // reserved layer
        {0xFF, 0xFB, 0x00, 0x00},  // free format
        {0xFF, 0xFB, 0xF0, 0x00},  // bit-rate index 15
        {0xFF, 0xFB, 0x9C, 0x00},  // sample-rate index 3
        {0xFF, 0xFB, 0x90, 0x02},  // reserved emphasis
    };
    for (const Bytes& b : invalid) {
        MpegFrameHeader h;
        EXPECT_FALSE(ReadMpegFrameHeader(b.data(), h)) << testing::PrintToString(b);
    }
}

// n frames of 417 bytes (MPEG-1 layer III, 128 kbps, 44.1 kHz).
Bytes Frames(int n) {
    // Only the first three header bytes are set, the same as the first valid header above. The
    // rest of each frame is zeros, up to the 417 bytes that header describes.
    Bytes frame(417, 0);
    frame[0] = 0xFF, frame[1] = 0xFB, frame[2] = 0x90;
    Bytes all;
    for (int i = 0; i < n; ++i) all.insert(all.end(), frame.begin(), frame.end());
    return all;
}

// Truncates to n bytes, used here to cut a frame short.
Bytes Head(Bytes b, size_t n) {
    b.resize(n);
    return b;
}

Bytes Cat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// Each size byte holds 7 bits, most significant first. A body of 300 is stored as 0, 0, 2, 44, and
// the tag spans 10 + 300 = 310 bytes, which is where the ID3v2 case expects its first frame.
Bytes Id3v2(size_t bodySize) {
    Bytes tag = {'I',
                 'D',
                 '3',
                 4,
                 0,
                 0,
                 static_cast<uint8_t>((bodySize >> 21) & 0x7F),
                 static_cast<uint8_t>((bodySize >> 14) & 0x7F),
                 static_cast<uint8_t>((bodySize >> 7) & 0x7F),
                 static_cast<uint8_t>(bodySize & 0x7F)};
    tag.resize(10 + bodySize, 0xFF);  // a body full of would-be sync bytes
    return tag;
}

TEST(MpegAudio, StreamsAreFoundByFramesThatFollowOneAnother) {
    Bytes id3v1(128, 0);
    id3v1[0] = 'T', id3v1[1] = 'A', id3v1[2] = 'G';
    // By these cases, a lone frame at the file's start counts only when it ends the data. After
    // junk, three frames in a row are refused and four are accepted. The last tag's top size byte
    // claims 127 << 21 bytes of body, far beyond the 12 bytes given.
    const struct {
        const char* what;
        Bytes bytes;
        long offset;  // -1: not MPEG audio
        long frames;
    } cases[] = {
        {"two frames", Frames(2), 0, 2},
        {"one frame that is the whole stream", Frames(1), 0, 1},
        {"one frame, then something else", Cat({Frames(1), Bytes(100, 0)}), -1, 0},
        {"an ID3v2 tag first", Cat({Id3v2(300), Frames(3)}), 310, 3},
        {"an ID3v1 tag last", Cat({Frames(2), id3v1}), 0, 2},
        {"junk, then four frames", Cat({Bytes(100, 0), Frames(4)}), 100, 4},
        {"junk, then only three frames", Cat({Bytes(100, 0), Frames(3)}), -1, 0},
        {"a cut-off last frame", Cat({Frames(3), Head(Frames(1), 200)}), 0, 3},
        {"nothing", {}, -1, 0},
        {"only an ID3v2 tag", Id3v2(50), -1, 0},
        {"a tag claiming more than the file", {'I', 'D', '3', 4, 0, 0, 0x7F, 0, 0, 0, 1, 2}, -1, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        MpegStreamInfo info;
        const bool found = FindMpegAudio(c.bytes, info);
        EXPECT_EQ(found, c.offset >= 0);
        if (found) {
            EXPECT_EQ(static_cast<long>(info.firstFrameOffset), c.offset);
            EXPECT_EQ(info.frames, c.frames);
            // Every frame here is 1152 samples at 44.1 kHz, so three frames give 3456000 / 44100 =
            // 78 ms after integer division.
            EXPECT_EQ(info.lengthMs, c.frames * 1152 * 1000 / 44100);
        }
    }
}

// A file that cannot be opened yields an empty vector.
Bytes ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(MpegAudio, RealFiles) {
    const struct {
        const char* file;
        double seconds;  // as sox measures it; 0: not MPEG audio
    } cases[] = {
        {"mp3/l3-nonstandard-sin1k0db_lame_vbrtag.mp3", 8.25},
        {"mp3/l3-he_32khz.mp3", 5.36},           // a new bit rate every frame
        {"mp3/M2L3_bitrate_22_all.mp3", 12.41},  // MPEG-2, every bit rate
        {"mp3/l3-compl-cut.mp3", 0.024},         // a single frame
        {"wav/sdl2-sample.wav", 0},              // a decoder finds "frames" in this one
        {"wav/pcmwaveformat-8bit-44100Hz-mono.wav", 0},
        {"midi/music21-test06.mid", 0},
        {"png/basn3p08.png", 0},
        {"jpeg/testorig.jpg", 0},
        {"jpeg/empty.jpg", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const Bytes bytes = ReadFile(TestData(c.file));
        // Every file except the deliberately empty JPEG must have bytes, so a missing test file
        // fails here instead of passing as not MPEG audio.
        ASSERT_TRUE(!bytes.empty() || std::string(c.file) == "jpeg/empty.jpg");
        MpegStreamInfo info;
        const bool found = FindMpegAudio(bytes, info);
        EXPECT_EQ(found, c.seconds > 0);
        // The run of frames covers the stream, give or take an encoder's
        // leading information frame.
        if (found) {
            // A 1152-sample frame at 32 kHz lasts 36 ms, so 50 ms allows one such frame either
            // way.
            EXPECT_NEAR(info.lengthMs / 1000.0, c.seconds, 0.05);
        }
    }
}

}  // namespace
}  // namespace korv::test
