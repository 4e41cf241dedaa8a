// An MP3 stream decoded by libmpg123 from bytes in memory, in the mixer's own
// format (44100 Hz, interleaved signed 16-bit stereo: other rates are
// resampled, mono doubled). The encoder's start delay and end padding, which
// LAME notes in its tag, are taken out, so the first frame that comes out is
// the first frame of the music that was encoded.
#pragma once

#include <cstdint>
#include <vector>

typedef struct mpg123_handle_struct mpg123_handle;

namespace korv {

class Mp3Decoder {
  public:
    Mp3Decoder() = default;
    ~Mp3Decoder();
    Mp3Decoder(const Mp3Decoder&) = delete;
    Mp3Decoder& operator=(const Mp3Decoder&) = delete;

    // The bytes must stay alive and unchanged while the decoder is open.
    // False when the decoder finds no frame it can decode.
    bool Open(const std::vector<uint8_t>& bytes);
    void Close();
    bool open() const { return handle_ != nullptr; }
    // Back to the first frame. False when the stream cannot be read again.
    bool Rewind();
    // Decodes up to `frames` frames into out; fewer, down to 0, at the end.
    int Read(int16_t* out, int frames);

  private:
    bool Start();

    mpg123_handle* handle_ = nullptr;
    const std::vector<uint8_t>* bytes_ = nullptr;
    bool fresh_ = false;  // nothing read since the stream was started
};

}  // namespace korv
