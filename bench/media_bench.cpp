// Sound, music and picture figures: memory with the soundfont, how long a
// PlayMidi takes, the mixer's buffer, how soon music is heard after it is
// started, and picture loading times.
//
//   media_bench [TESTDATA]     TESTDATA defaults to the shared test files
//
// Runs on whatever audio device SDL picks; SDL_AUDIODRIVER=dummy measures the
// mixer alone, without a sound card's own buffering.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_mixer.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "gfx/picture_writer.h"
#include "media/audio_device.h"
#include "media/midi_synth.h"
#include "media/mix_clock.h"
#include "media/music.h"
#include "media/vbmp3.h"
#include "platform/headless/headless_platform.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Replaced by main's first argument when one is given.
std::string gData = KORVANTHE_TESTDATA;

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The resident size in kB from the VmRSS line of /proc/self/status, or -1 when no such line is
// found.
long RssKb() {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

struct Stats {
    std::vector<double> v;
    void Add(double x) { v.push_back(x); }
    // Sorts v in place and takes the upper middle for even counts: of 20 values it returns index
    // 10, the 11th smallest.
    double Median() {
        std::sort(v.begin(), v.end());
        return v.empty() ? 0 : v[v.size() / 2];
    }
    double Max() { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }
};

// The time of the first loud frame the mixer sends after Arm().
std::atomic<int64_t> gArmedAt{0}, gHeardAt{0};

// Runs on the mixer's thread after each pass. Once armed, the first pass with a 16-bit sample
// beyond ±64 stores the time; later passes return at once until the next Arm.
void SDLCALL Listen(void*, Uint8* stream, int bytes) {
    if (gArmedAt == 0 || gHeardAt != 0) return;
    const auto* s = reinterpret_cast<const int16_t*>(stream);
    for (int i = 0; i < bytes / 2; ++i)
        if (std::abs(s[i]) > 64) {
            gHeardAt = Clock::now().time_since_epoch().count();
            return;
        }
}

void Arm() {
    // Cleared before arming, so the callback never pairs a new arm with an old heard time.
    gHeardAt = 0;
    gArmedAt = Clock::now().time_since_epoch().count();
}

// Milliseconds from Arm() to the first loud frame, or -1 after ten seconds.
double HeardAfterMs() {
    // Polls every 200 µs. Clearing gArmedAt afterwards keeps the callback from recording until the
    // next Arm.
    const int64_t armed = gArmedAt;
    const auto limit = Clock::now() + std::chrono::seconds(10);
    while (gHeardAt == 0 && Clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    const int64_t heard = gHeardAt;
    gArmedAt = 0;
    return heard ? (heard - armed) / 1e6 : -1;
}

std::unique_ptr<korv::HeadlessPlatform> MakePlatform(std::ostringstream& log) {
    korv::HeadlessOptions o;
    o.appDir = "/bench";
    auto p = std::make_unique<korv::HeadlessPlatform>(o, log);
    // Unlike PictureFigures, this platform leaves audio at its default.
    p->ShowWindow(320, 320);
    return p;
}

// Runs in a child process, so the soundfont is not yet loaded.
void FirstPlayMidiCold() {
    std::ostringstream log;
    auto p = MakePlatform(log);
    const long before = RssKb();
    const auto t0 = Clock::now();
    // In a fresh process this call also pays for the soundfont, so its time and the memory before
    // and after show that cost.
    korv::PlayMidi(*p, gData + "/midi/music21-test06.mid");
    const double first = Ms(Clock::now() - t0);
    std::printf("first PlayMidi, soundfont not loaded yet:        %8.1f ms (loads %s)\n", first,
                korv::GmSynth::Shared().soundFontPath().c_str());
    std::printf("resident memory before / with the soundfont:     %8.1f / %.1f MB\n",
                before / 1024.0, RssKb() / 1024.0);
}

// Also in a child: the soundfont loads during a three-second splash.
void FirstPlayMidiAfterSplash() {
    std::ostringstream log;
    auto p = MakePlatform(log);
    // StartLoading is called and then three seconds pass, as a splash would, before the timed
    // call.
    korv::GmSynth::Shared().StartLoading();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    const auto t0 = Clock::now();
    korv::PlayMidi(*p, gData + "/midi/music21-test06.mid");
    std::printf("first PlayMidi after a 3 s splash:               %8.2f ms\n",
                Ms(Clock::now() - t0));
}

template <typename F>
void InChild(F f) {
    // Flushing before fork keeps buffered text from being printed by both processes. _exit in the
    // child skips the parent's atexit handlers and static destructors, and nothing the child loads
    // reaches the parent.
    std::fflush(stdout);
    const pid_t pid = fork();
    if (pid == 0) {
        f();
        std::fflush(stdout);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
}

void MusicFigures() {
    std::ostringstream log;
    auto p = MakePlatform(log);
    int freq = 0, channels = 0;
    Uint16 format = 0;
    // The mixer's actual rate, format and channels. The buffer's length in ms is frames × 1000 /
    // rate, for instance 1024 frames at 44100 Hz ≈ 23.2 ms.
    Mix_QuerySpec(&freq, &format, &channels);
    std::printf("audio driver: %s\n",
                SDL_GetCurrentAudioDriver() ? SDL_GetCurrentAudioDriver() : "none");
    std::printf("mixer: %d Hz, %d channels, %d-bit; buffer asked for %d frames = %.1f ms\n", freq,
                channels, SDL_AUDIO_BITSIZE(format), korv::kAudioBufferFrames,
                1000.0 * korv::kAudioBufferFrames / freq);
    korv::GmSynth::Shared().Ready();
    // What SDL mixes per pass, whatever the device's own buffer holds.
    std::printf("mixing passes of %d frames\n", korv::MixClock::Shared().passFrames());
    // Listen hears both the MIDI and the MP3 rounds below; it is removed again before p goes away.
    Mix_SetPostMix(Listen, nullptr);

    // Its first note is at its very start.
    const std::string midi = gData + "/midi/test-running-status-metaevent.mid";
    Stats call, heard;
    for (int i = 0; i < 20; ++i) {
        // Each round starts from a PlayMidi with an empty name and a 60 ms pause, so every timed
        // call finds the player in the same state.
        korv::PlayMidi(*p, "");
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        // Armed before the call, so the heard figure includes the call's own time.
        Arm();
        const auto t0 = Clock::now();
        korv::PlayMidi(*p, midi);
        call.Add(Ms(Clock::now() - t0));
        heard.Add(HeardAfterMs());
    }
    korv::PlayMidi(*p, "");
    std::printf("later PlayMidi (4 commands), median / max:       %8.2f / %.2f ms\n", call.Median(),
                call.Max());
    std::printf("PlayMidi to first loud sample mixed, med / max:  %8.1f / %.1f ms\n",
                heard.Median(), heard.Max());

    korv::vbmp3_init(*p);
    const std::string mp3 = gData + "/mp3/l3-nonstandard-sin1k0db_lame_vbrtag.mp3";
    Stats open, play;
    for (int i = 0; i < 20; ++i) {
        korv::Mp3Info info;
        std::this_thread::sleep_for(std::chrono::milliseconds(60));
        const auto t0 = Clock::now();
        // Only the open is timed here; the time to sound is measured from play onward.
        korv::vbmp3_open(*p, mp3, info);
        open.Add(Ms(Clock::now() - t0));
        Arm();
        korv::vbmp3_play(*p);
        korv::vbmp3_setVolume(*p, 100, 100);
        play.Add(HeardAfterMs());
        // Stopped each round so the next open starts from the same state.
        korv::vbmp3_stop(*p);
    }
    std::printf("vbmp3_open of a 130 kB MP3, median:              %8.2f ms\n", open.Median());
    std::printf("vbmp3_play to first loud sample mixed, med / max:%8.1f / %.1f ms\n", play.Median(),
                play.Max());
    korv::vbmp3_free(*p);
    Mix_SetPostMix(nullptr, nullptr);
}

void PictureFigures() {
    const korv::test::TempFolder folder("media-bench");
    const fs::path& dir = folder.path();
    // Noise, so that neither format finds it easy.
    std::mt19937 random(7);
    auto noise = [&](int w, int h) {
        SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGB888);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                static_cast<uint32_t*>(s->pixels)[y * s->pitch / 4 + x] =
                    (random() & 0xF0F0F0) | ((x * 255 / w) << 16);
        return s;
    };
    SDL_Surface* big = noise(320, 320);
    const std::string jpeg = (dir / "bg.jpg").string();
    IMG_SaveJPG(big, jpeg.c_str(), 90);
    korv::Surface jacket(200, 80, korv::kBlack);
    SDL_Surface* small = noise(200, 80);
    // The jacket is copied pixel by pixel into a korv::Surface, the type SaveSurfacePng takes.
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 200; ++x)
            jacket.Set(x, y, static_cast<uint32_t*>(small->pixels)[y * small->pitch / 4 + x]);
    const std::string png = (dir / "jacket.png").string();
    korv::SaveSurfacePng(jacket, png);
    SDL_FreeSurface(big);
    SDL_FreeSurface(small);

    std::ostringstream log;
    korv::HeadlessOptions o;
    // Pictures only, with no audio device.
    o.audio = false;
    korv::HeadlessPlatform p(o, log);
    Stats j, q;
    // 200 rounds alternate a JPEG and a PNG load into the same PicBG slot.
    for (int i = 0; i < 200; ++i) {
        auto t0 = Clock::now();
        p.LoadPicture(korv::SurfaceId::PicBG, jpeg);
        j.Add(Ms(Clock::now() - t0));
        t0 = Clock::now();
        p.LoadPng(korv::SurfaceId::PicBG, png);
        q.Add(Ms(Clock::now() - t0));
    }
    std::printf("load a 320x320 JPEG (%ju bytes) into PicBG, median / max: %.2f / %.2f ms\n",
                static_cast<uintmax_t>(fs::file_size(jpeg)), j.Median(), j.Max());
    std::printf("load a 200x80 PNG (%ju bytes) into PicBG, median / max:   %.2f / %.2f ms\n",
                static_cast<uintmax_t>(fs::file_size(png)), q.Median(), q.Max());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) gData = argv[1];
    // The children run first, before MusicFigures loads the soundfont in this process, so each
    // starts without it.
    InChild(FirstPlayMidiCold);
    InChild(FirstPlayMidiAfterSplash);
    MusicFigures();
    PictureFigures();
    return 0;
}
