/*
 * Plays MIDI through FluidSynth. GmSynth is one process-wide synthesiser whose soundfont loads on
 * a background thread, started at most once. MidiSequencer holds a song, and inside MixInto, under
 * the synth's lock, it feeds the song's events to that synthesiser. Between events it renders
 * audio and adds it to the output stream. Load comes before Start, which sets the position and
 * starts playing; MixInto then advances until the song and a quiet tail have ended.
 */
#include "platform/midi_synth.h"

#include <fluidsynth.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/audio_device.h"

namespace korv {

namespace {

// Debian's fluid-soundfont-gm first; the others are where other General MIDI
// soundfont packages put theirs.
constexpr const char* kSoundFonts[] = {
    "/usr/share/sounds/sf2/FluidR3_GM.sf2",
    "/usr/share/sounds/sf2/default-GM.sf2",
    "/usr/share/soundfonts/FluidR3_GM.sf2",
    "/usr/share/soundfonts/default.sf2",
};

// FluidSynth's default of 0.2 is faint beside the effects; much above this a
// full string section clips.
constexpr double kGain = 0.45;

// After its last event a song keeps sounding while voices ring and the
// reverberation dies away; then the sequencer stops on its own.
constexpr int64_t kTailFrames = 2 * kAudioRate;

int64_t FrameOf(int64_t us) { return us * kAudioRate / 1'000'000; }

// The sum is taken as int, so two loud samples clip at the int16 limits instead of wrapping: 30000
// + 10000 gives 32767.
int16_t AddClipped(int16_t a, int16_t b) {
    return static_cast<int16_t>(std::clamp(int{a} + int{b}, -32768, 32767));
}

}  // namespace

// As a function-local static, the synthesiser is built once on first use, shared by every
// sequencer and destroyed at program exit.
GmSynth& GmSynth::Shared() {
    static GmSynth synth;
    return synth;
}

GmSynth::~GmSynth() {
    // Joining first means the loader thread is never still writing synth_ or settings_ while they
    // are deleted.
    if (loader_.joinable()) loader_.join();
    if (synth_) delete_fluid_synth(synth_);
    if (settings_) delete_fluid_settings(settings_);
}

void GmSynth::StartLoading() {
    // call_once makes repeat calls do nothing; the shared future lets every caller of Ready wait
    // for the same result.
    std::call_once(started_, [this] {
        std::packaged_task<bool()> task([this] { return Load(); });
        loaded_ = task.get_future().share();
        loader_ = std::thread(std::move(task));
    });
}

bool GmSynth::Ready() {
    StartLoading();
    // Blocks until the loader finishes, so the first caller may wait for the whole soundfont to
    // load.
    return loaded_.get();
}

bool GmSynth::Load() {
    for (const char* candidate : kSoundFonts)
        if (access(candidate, R_OK) == 0) {
            path_ = candidate;
            break;
        }
    if (path_.empty()) {
        std::fprintf(stderr,
                     "korvanthe: no General MIDI soundfont (install fluid-soundfont-gm); "
                     "MIDI music stays silent\n");
        return false;
    }
    // Only real failures reach standard error; FluidSynth's notes about audio
    // drivers it will never use do not.
    fluid_set_log_function(FLUID_WARN, nullptr, nullptr);
    fluid_set_log_function(FLUID_INFO, nullptr, nullptr);
    fluid_set_log_function(FLUID_DBG, nullptr, nullptr);

    settings_ = new_fluid_settings();
    if (!settings_) return false;
    fluid_settings_setnum(settings_, "synth.sample-rate", kAudioRate);
    fluid_settings_setnum(settings_, "synth.gain", kGain);
    // Rendering happens inside the mixer's callback, on its thread, and
    // nowhere else.
    fluid_settings_setint(settings_, "synth.cpu-cores", 1);
    // Pinning 150 MB of samples needs a memory lock limit that ordinary
    // users do not have; FluidSynth would only complain.
    fluid_settings_setint(settings_, "synth.lock-memory", 0);
    synth_ = new_fluid_synth(settings_);
    if (!synth_) return false;
    // On failure synth_ is cleared, and settings_ is left for the destructor to free.
    if (fluid_synth_sfload(synth_, path_.c_str(), 1) == FLUID_FAILED) {
        std::fprintf(stderr, "korvanthe: cannot load the soundfont %s; MIDI music stays silent\n",
                     path_.c_str());
        delete_fluid_synth(synth_);
        synth_ = nullptr;
        return false;
    }
    return true;
}

MidiSequencer::~MidiSequencer() { Unload(); }

void MidiSequencer::Load(std::shared_ptr<const MidiSong> song) {
    // Waits for the soundfont before taking the lock, so MixInto, which takes the same lock, is
    // not held up by the load.
    const bool ready = synth_.Ready();
    std::lock_guard hold(synth_.lock());
    ready_ = ready;
    song_ = std::move(song);
    playing_ = false;
    frame_ = 0;
    next_ = 0;
    ResetSynth();
}

void MidiSequencer::Unload() {
    std::lock_guard hold(synth_.lock());
    if (!song_) return;
    song_.reset();
    playing_ = false;
    ResetSynth();
}

void MidiSequencer::Start(int64_t fromUs) {
    std::lock_guard hold(synth_.lock());
    if (!song_) return;
    ResetSynth();
    const auto& events = song_->events;
    next_ = 0;
    for (; next_ < events.size() && events[next_].atUs < fromUs; ++next_) {
        const uint8_t type = events[next_].status & 0xF0;
        // Events before the start point are replayed except notes, so programs, controllers, bends
        // and sysex are in place without old notes sounding.
        if (type != 0x80 && type != 0x90) Send(events[next_]);
    }
    frame_ = FrameOf(std::max<int64_t>(fromUs, 0));
    quietFrames_ = 0;
    playing_ = true;
}

void MidiSequencer::Stop() {
    std::lock_guard hold(synth_.lock());
    if (!playing_) return;
    playing_ = false;
    if (ready_) fluid_synth_all_sounds_off(synth_.synth(), -1);
}

bool MidiSequencer::playing() const {
    std::lock_guard hold(synth_.lock());
    return playing_;
}

bool MidiSequencer::loaded() const {
    std::lock_guard hold(synth_.lock());
    return song_ != nullptr;
}

int64_t MidiSequencer::positionUs() const {
    std::lock_guard hold(synth_.lock());
    return frame_ * 1'000'000 / kAudioRate;
}

void MidiSequencer::ResetSynth() {
    // ready_ is false when the soundfont did not load, and then the synth is left alone.
    if (ready_) fluid_synth_system_reset(synth_.synth());
}

void MidiSequencer::Send(const MidiEvent& e) {
    fluid_synth_t* s = synth_.synth();
    const int channel = e.status & 0x0F;
    switch (e.status & 0xF0) {
        case 0x80: fluid_synth_noteoff(s, channel, e.data1); break;
        case 0x90: fluid_synth_noteon(s, channel, e.data1, e.data2); break;
        case 0xA0: fluid_synth_key_pressure(s, channel, e.data1, e.data2); break;
        case 0xB0: fluid_synth_cc(s, channel, e.data1, e.data2); break;
        case 0xC0: fluid_synth_program_change(s, channel, e.data1); break;
        case 0xD0: fluid_synth_channel_pressure(s, channel, e.data1); break;
        case 0xE0: fluid_synth_pitch_bend(s, channel, (e.data2 << 7) | e.data1); break;
        case 0xF0:
            if (e.sysexLength > 0)
                fluid_synth_sysex(
                    s, reinterpret_cast<const char*>(song_->sysex.data() + e.sysexOffset),
                    static_cast<int>(e.sysexLength), nullptr, nullptr, nullptr, 0);
            break;
    }
}

void MidiSequencer::MixInto(int16_t* stereo, int frames) {
    std::lock_guard hold(synth_.lock());
    if (!playing_ || !ready_ || !song_) return;
    fluid_synth_t* s = synth_.synth();
    const auto& events = song_->events;
    // scratch_ holds interleaved left and right samples, so it has half as many frames as
    // elements.
    constexpr int kScratchFrames = sizeof(scratch_) / sizeof(scratch_[0]) / 2;
    while (frames > 0) {
        // Sends every event whose frame has come; each sent event restarts the quiet count.
        for (; next_ < events.size() && FrameOf(events[next_].atUs) <= frame_; ++next_) {
            Send(events[next_]);
            quietFrames_ = 0;
        }
        int64_t run = std::min(frames, kScratchFrames);
        // Renders only up to the next event's frame, so that event starts exactly there; after the
        // loop above the gap is at least one frame, so each pass advances.
        if (next_ < events.size()) run = std::min(run, FrameOf(events[next_].atUs) - frame_);
        const int n = static_cast<int>(run);
        // Left samples go to the even positions of scratch_ and right samples to the odd ones,
        // matching the interleaved stream.
        fluid_synth_write_s16(s, n, scratch_, 0, 2, scratch_, 1, 2);
        for (int i = 0; i < 2 * n; ++i) stereo[i] = AddClipped(stereo[i], scratch_[i]);
        stereo += 2 * n;
        frames -= n;
        frame_ += n;
        // Quiet time counts only once every event has been sent and no voice sounds; after
        // kTailFrames of it the sequencer stops itself.
        if (next_ == events.size() && fluid_synth_get_active_voice_count(s) == 0) {
            quietFrames_ += n;
            if (quietFrames_ >= kTailFrames) {
                playing_ = false;
                return;
            }
        }
    }
}

}  // namespace korv
