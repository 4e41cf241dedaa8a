// Recognising an MPEG audio stream (MP3 and its layer I and II cousins) by its
// frames, before a decoder is asked to play it. Decoders resynchronise on
// anything that looks like a frame header, and find "frames" inside wave files
// and pictures; a stream is taken for MPEG audio only when frames follow one
// another.
//
// A frame starts with a 4-byte header: 11 set sync bits; the version (2 bits:
// 00 MPEG-2.5, 10 MPEG-2, 11 MPEG-1); the layer (2 bits: 01 III, 10 II,
// 11 I); a protection bit; the bit-rate index (4 bits, 0 free format and 15
// invalid, both refused here); the sample-rate index (2 bits, 3 invalid); the
// padding bit; a private bit; the channel mode (2 bits, 3 = mono); and
// extension, copyright, original and emphasis bits (emphasis 2 is invalid).
// The frame's length in bytes follows from layer, bit rate, sample rate and
// padding. An ID3v2 tag ("ID3", version, flags, a 4-byte size of 7 bits a
// byte, and a 10-byte footer when flag 0x10 is set) may come before the first
// frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace korv {

struct MpegFrameHeader {
    int version = 0;  // 10 for MPEG-1, 20 for MPEG-2, 25 for MPEG-2.5
    int layer = 0;    // 1, 2 or 3
    int bitRateKbps = 0;
    int sampleRate = 0;
    int channels = 0;
    int frameBytes = 0;
    int samplesPerFrame = 0;
};

// False when the four bytes are no valid frame header.
bool ReadMpegFrameHeader(const uint8_t* p, MpegFrameHeader& header);

struct MpegStreamInfo {
    MpegFrameHeader first;
    size_t firstFrameOffset = 0;
    int64_t frames = 0;    // the unbroken run of frames from the first one
    int64_t lengthMs = 0;  // what those frames hold
};

// Looks for a run of frames near the start of the bytes: right after any
// ID3v2 tag, two frames in a row (or one that ends the stream exactly);
// further in, four in a row. False when there is none.
bool FindMpegAudio(const std::vector<uint8_t>& bytes, MpegStreamInfo& info);

}  // namespace korv
