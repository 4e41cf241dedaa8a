/* Reads a recording of the game's mixer output as SDL's "disk" audio driver
 * writes it (signed 16-bit stereo at 44100 Hz, the mixer's own format) and
 * finds the effect sounds in it: each effect file is converted to that format
 * the way the mixer converts it, and a place where its first frames come
 * back (within a rounding step) is where it was played. Then the sound that
 * is none of the effects found, merged over gaps shorter than 100 ms.
 *
 * usage: recording-check RECORDING EFFECT.wav...
 * prints "effect FILE FRAME" for each effect found, in order, then
 * "sound FROM TO" (frames) for each stretch of other sound. */
#include <SDL.h>
#include <stdio.h>
#include <stdlib.h>

enum {
    kRate = 44100,
    kChannels = 2,
    kLoud = 64,          /* a sample beyond this is sound */
    kTolerance = 8,      /* the synthesiser's idle rounding */
    kMatchFrames = 2000, /* a new effect cuts the old: only this much must match */
    kGapFrames = kRate / 10,
};

typedef struct {
    Sint16* samples;
    size_t frames;
} Sound;

static int Near(Sint16 a, Sint16 b) {
    return abs(a - b) <= kTolerance;
}

static int LoadEffect(const char* path, Sound* out) {
    SDL_AudioSpec format;
    Uint8* data = NULL;
    Uint32 length = 0;
    SDL_AudioCVT cvt;
    if (!SDL_LoadWAV(path, &format, &data, &length)) return 0;
    if (SDL_BuildAudioCVT(&cvt, format.format, format.channels, format.freq, AUDIO_S16SYS, kChannels,
                          kRate) < 0) {
        SDL_FreeWAV(data);
        return 0;
    }
    cvt.len = (int)length;
    cvt.buf = SDL_malloc((size_t)length * (cvt.len_mult > 0 ? cvt.len_mult : 1));
    if (!cvt.buf) return 0;
    SDL_memcpy(cvt.buf, data, length);
    SDL_FreeWAV(data);
    if (SDL_ConvertAudio(&cvt) < 0) return 0;
    out->samples = (Sint16*)cvt.buf;
    out->frames = (size_t)cvt.len_cvt / (2 * kChannels);
    return out->frames > 0;
}

static int ReadRecording(const char* path, Sound* out) {
    FILE* f = fopen(path, "rb");
    long size;
    if (!f) return 0;
    fseek(f, 0, SEEK_END);
    size = ftell(f);
    fseek(f, 0, SEEK_SET);
    out->frames = size > 0 ? (size_t)size / (2 * kChannels) : 0;
    out->samples = malloc(out->frames * kChannels * 2 + 1);
    if (!out->samples || fread(out->samples, 2 * kChannels, out->frames, f) != out->frames) {
        fclose(f);
        return 0;
    }
    fclose(f);
    return 1;
}

/* How many frames of the effect match the recording from frame `at` on. */
static size_t Matching(const Sound* rec, const Sound* effect, size_t at) {
    size_t n = 0;
    while (n < effect->frames && at + n < rec->frames &&
           Near(rec->samples[(at + n) * kChannels], effect->samples[n * kChannels]) &&
           Near(rec->samples[(at + n) * kChannels + 1], effect->samples[n * kChannels + 1]))
        ++n;
    return n;
}

static int Loud(const Sint16* frame) {
    return abs(frame[0]) > kLoud || abs(frame[1]) > kLoud;
}

int main(int argc, char** argv) {
    Sound rec;
    size_t i, from = 0, last = 0;
    int e, inSound = 0;
    if (argc < 3) {
        fprintf(stderr, "usage: recording-check RECORDING EFFECT.wav...\n");
        return 2;
    }
    if (!ReadRecording(argv[1], &rec)) {
        fprintf(stderr, "recording-check: cannot read %s\n", argv[1]);
        return 1;
    }
    for (e = 2; e < argc; ++e) {
        Sound effect;
        size_t anchor = 0, need;
        if (!LoadEffect(argv[e], &effect)) {
            fprintf(stderr, "recording-check: cannot read %s: %s\n", argv[e], SDL_GetError());
            return 1;
        }
        need = effect.frames < kMatchFrames ? effect.frames : kMatchFrames;
        /* The first loud frame of the effect is where a search can start. */
        while (anchor < need && !Loud(&effect.samples[anchor * kChannels])) ++anchor;
        if (anchor == need) {
            fprintf(stderr, "recording-check: %s is silent\n", argv[e]);
            return 1;
        }
        for (i = anchor; i < rec.frames; ++i) {
            const size_t at = i - anchor;
            size_t n;
            if (!Near(rec.samples[i * kChannels], effect.samples[anchor * kChannels])) continue;
            n = Matching(&rec, &effect, at);
            if (n < need) continue;
            printf("effect %s %zu\n", argv[e], at);
            /* What is explained by the effect is not other sound. */
            SDL_memset(&rec.samples[at * kChannels], 0, n * kChannels * 2);
            i = at + n;
        }
        SDL_free(effect.samples);
    }
    for (i = 0; i < rec.frames; ++i) {
        if (!Loud(&rec.samples[i * kChannels])) continue;
        if (inSound && i - last > kGapFrames) {
            printf("sound %zu %zu\n", from, last + 1);
            inSound = 0;
        }
        if (!inSound) from = i, inSound = 1;
        last = i;
    }
    if (inSound) printf("sound %zu %zu\n", from, last + 1);
    free(rec.samples);
    return 0;
}
