#include "media/mp3_decoder.h"

#include <mpg123.h>

#include <mutex>

#include "media/audio_device.h"

namespace korv {

namespace {

bool LibraryReady() {
    // Needed by libmpg123 before 1.27, harmless after.
    static const bool ready = mpg123_init() == MPG123_OK;
    return ready;
}

}  // namespace

Mp3Decoder::~Mp3Decoder() {
    Close();
}

bool Mp3Decoder::Open(const std::vector<uint8_t>& bytes) {
    Close();
    if (!LibraryReady()) return false;
    handle_ = mpg123_new(nullptr, nullptr);
    if (!handle_) return false;
    bytes_ = &bytes;
    // Gapless decoding is what takes the encoder's delay out; it is on by
    // default, but a quiet decoder that converts to the mixer's format is not.
    mpg123_param(handle_, MPG123_ADD_FLAGS, MPG123_QUIET | MPG123_GAPLESS | MPG123_FORCE_STEREO, 0);
    mpg123_param(handle_, MPG123_FORCE_RATE, kAudioRate, 0);
    mpg123_format_none(handle_);
    if (mpg123_format(handle_, kAudioRate, MPG123_STEREO, MPG123_ENC_SIGNED_16) != MPG123_OK ||
        !Start()) {
        Close();
        return false;
    }
    return true;
}

bool Mp3Decoder::Start() {
    fresh_ = false;
    if (mpg123_open_feed(handle_) != MPG123_OK) return false;
    if (mpg123_feed(handle_, bytes_->data(), bytes_->size()) != MPG123_OK) return false;
    long rate = 0;
    int channels = 0, encoding = 0;
    // Reads up to the first frame it can decode, and keeps what it read.
    if (mpg123_getformat(handle_, &rate, &channels, &encoding) != MPG123_OK) return false;
    fresh_ = rate == kAudioRate && channels == kAudioChannels && encoding == MPG123_ENC_SIGNED_16;
    return fresh_;
}

void Mp3Decoder::Close() {
    if (!handle_) return;
    mpg123_close(handle_);
    mpg123_delete(handle_);
    handle_ = nullptr;
    bytes_ = nullptr;
    fresh_ = false;
}

bool Mp3Decoder::Rewind() {
    if (!handle_) return false;
    if (fresh_) return true;
    mpg123_close(handle_);
    return Start();
}

int Mp3Decoder::Read(int16_t* out, int frames) {
    if (!handle_) return 0;
    fresh_ = false;
    constexpr size_t kFrameBytes = kAudioChannels * sizeof(int16_t);
    auto* to = reinterpret_cast<unsigned char*>(out);
    size_t want = static_cast<size_t>(frames) * kFrameBytes, got = 0;
    while (got < want) {
        size_t n = 0;
        const int r = mpg123_read(handle_, to + got, want - got, &n);
        got += n;
        // Everything was fed at the start: wanting more is the end, like DONE.
        if (r == MPG123_OK || r == MPG123_NEW_FORMAT) {
            if (n == 0 && r == MPG123_OK) break;
            continue;
        }
        break;
    }
    return static_cast<int>(got / kFrameBytes);
}

}  // namespace korv
