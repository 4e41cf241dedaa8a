// Synthesises the menu sounds from content/sounds/sounds.txt.
//
// Syntax as described in backdrop.cpp. A `sound` item starts a sound; the
// `layer` items below it are mixed into it. Times are in milliseconds,
// frequencies in Hz.
//
//   sound  name=NN length= peak=dBFS [echo-delay= echo-gain=0..1 echo-count=]
//          written as wav/NN.wav, scaled so its loudest sample is at `peak`;
//          the echo repeats the mix, each time `echo-gain` quieter
//   layer  wave=sine|triangle|square|saw|noise start= length=
//          freq= [to= glide=]    pitch (noise: band centre), optionally
//                                sliding to `to` over `glide`
//          attack= decay= release=   rise time; time constant of the
//                                exponential fall (0 = hold); fade at the end
//          [level=1] [detune=cents] [cutoff=Hz] [q=]
//          detune doubles the voice slightly sharp and flat; cutoff is where
//          the harmonics of the band-limited waves die out; q is the noise
//          band's sharpness
#include "sounds.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "random.hpp"

namespace contentgen {

namespace {

constexpr int sample_rate = 44100;
constexpr double pi = 3.14159265358979323846;

const std::vector<std::string> required_sounds = {"01", "02", "03"};

struct Layer {
    std::string wave;
    double start = 0, length = 0;
    double freq = 440, to = 440, glide = 0;
    double attack = 1, decay = 0, release = 1;
    double level = 1, detune = 0, cutoff = 10000, q = 1;
};

double ms_to_samples(double ms) {
    return ms * sample_rate / 1000.0;
}

double frequency_at(const Layer& l, double t_ms) {
    if (l.glide <= 0.0 || l.to == l.freq) return l.freq;
    double k = std::min(t_ms / l.glide, 1.0);
    k = 1.0 - (1.0 - k) * (1.0 - k);  // fast start, settling on the target
    return l.freq * std::pow(l.to / l.freq, k);
}

double envelope_at(const Layer& l, double t_ms) {
    double e = 1.0;
    if (t_ms < l.attack) {
        double s = std::sin(0.5 * pi * t_ms / l.attack);
        e = s * s;
    } else if (l.decay > 0.0) {
        e = std::exp(-(t_ms - l.attack) / l.decay);
    }
    double left = l.length - t_ms;
    if (left < l.release) {
        double c = std::sin(0.5 * pi * std::max(left, 0.0) / l.release);
        e *= c * c;
    }
    return e;
}

// Additive synthesis keeps every harmonic below Nyquist, and the cosine
// taper toward `cutoff` rounds off the edges so the tone is not buzzy.
double band_limited(const std::string& wave, double phase, double freq, double cutoff) {
    if (wave == "sine") return std::sin(2.0 * pi * phase);
    double limit = std::min(cutoff, sample_rate * 0.45);
    double sum = 0.0;
    for (int n = 1; n * freq < limit; ++n) {
        double amp = 0.0;
        if (wave == "square")
            amp = (n % 2) ? 1.0 / n : 0.0;
        else if (wave == "saw")
            amp = ((n % 2) ? 1.0 : -1.0) / n;
        else if (wave == "triangle")
            amp = (n % 2) ? (((n / 2) % 2) ? -1.0 : 1.0) / (n * n) : 0.0;
        if (amp == 0.0) continue;
        double taper = std::cos(0.5 * pi * n * freq / limit);
        sum += amp * taper * taper * std::sin(2.0 * pi * n * phase);
    }
    return sum;
}

void render_layer(const Layer& l, std::vector<double>& mix, std::uint64_t noise_seed) {
    const auto first = static_cast<size_t>(std::lround(ms_to_samples(l.start)));
    const auto count = static_cast<size_t>(std::lround(ms_to_samples(l.length)));
    // Two voices a few cents apart beat gently; one voice when not detuned.
    const int voices = l.detune != 0.0 ? 2 : 1;
    double phase[2] = {0.0, 0.37};
    Random noise(noise_seed);
    // Two band-pass stages in a row: steeper skirts make noise a soft
    // "whoosh" rather than hiss.
    double ic1[2] = {0.0, 0.0}, ic2[2] = {0.0, 0.0};
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
        double t_ms = static_cast<double>(i) * 1000.0 / sample_rate;
        double f = frequency_at(l, t_ms);
        double v = 0.0;
        if (l.wave == "noise") {
            // Zero-delay-feedback state-variable band-pass; stable at any centre.
            double g = std::tan(pi * std::min(f, sample_rate * 0.45) / sample_rate);
            double k = 1.0 / l.q;
            double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1;
            v = noise.range(-1.0, 1.0);
            for (int stage = 0; stage < 2; ++stage) {
                double v3 = v - ic2[stage];
                double v1 = a1 * ic1[stage] + a2 * v3;
                double v2 = ic2[stage] + a2 * ic1[stage] + g * a2 * v3;
                ic1[stage] = 2.0 * v1 - ic1[stage];
                ic2[stage] = 2.0 * v2 - ic2[stage];
                v = v1 * k;
            }
        } else {
            for (int voice = 0; voice < voices; ++voice) {
                double cents = voices == 1 ? 0.0 : (voice == 0 ? -0.5 : 0.5) * l.detune;
                double fv = f * std::pow(2.0, cents / 1200.0);
                v += band_limited(l.wave, phase[voice], fv, l.cutoff) / voices;
                phase[voice] += fv / sample_rate;
                phase[voice] -= std::floor(phase[voice]);
            }
        }
        mix[first + i] += v * envelope_at(l, t_ms) * l.level;
    }
}

Layer read_layer(const Record& r, double sound_length) {
    Layer l;
    l.wave = r.choice("wave", {"sine", "triangle", "square", "saw", "noise"});
    l.start = r.number("start", 0, 10000);
    l.length = r.number("length", 1, 10000);
    l.freq = r.number("freq", 20, 20000);
    l.to = r.number_or("to", l.freq, 20, 20000);
    l.glide = r.number_or("glide", 0, 0, 10000);
    l.attack = r.number("attack", 0.1, 10000);
    l.decay = r.number("decay", 0, 100000);
    l.release = r.number("release", 0.1, 10000);
    l.level = r.number_or("level", 1, 0, 10);
    l.detune = r.number_or("detune", 0, 0, 1200);
    l.cutoff = r.number_or("cutoff", l.cutoff, 20, 22050);
    l.q = r.number_or("q", l.q, 0.1, 50);
    r.finish();
    if (l.start + l.length > sound_length) r.fail("ends after the end of its sound");
    if (l.attack + l.release > l.length) r.fail("attack and release are longer than the layer");
    return l;
}

}  // namespace

std::vector<NamedSound> render_sounds(const SourceFile& src) {
    src.allow_kinds({"sound", "layer"});
    std::vector<NamedSound> out;
    const Record* sound = nullptr;
    std::vector<double> mix;
    double peak_db = -6.0, echo_delay = 0.0, echo_gain = 0.0;
    int echo_count = 0, layers = 0;

    auto finish_sound = [&] {
        if (!sound) return;
        if (layers == 0) sound->fail("has no layers");
        std::vector<double> wet = mix;
        const auto delay = static_cast<size_t>(std::lround(ms_to_samples(echo_delay)));
        for (int k = 1; k <= echo_count && delay > 0; ++k) {
            double g = std::pow(echo_gain, k);
            for (size_t i = static_cast<size_t>(k) * delay; i < wet.size(); ++i)
                wet[i] += g * mix[i - static_cast<size_t>(k) * delay];
        }
        // Echoes may still ring at the end; a short fade keeps it click-free.
        const size_t fade = std::min(wet.size(), static_cast<size_t>(ms_to_samples(4.0)));
        for (size_t i = 0; i < fade; ++i) {
            double c = std::sin(0.5 * pi * static_cast<double>(i) / static_cast<double>(fade));
            wet[wet.size() - 1 - i] *= c * c;
        }
        double peak = 0.0;
        for (double v : wet) peak = std::max(peak, std::abs(v));
        if (peak < 1e-9) sound->fail("is silent");
        double gain = std::pow(10.0, peak_db / 20.0) * 32767.0 / peak;
        NamedSound named;
        named.name = sound->text("name");
        named.pcm.sample_rate = sample_rate;
        named.pcm.channels = 1;
        for (double v : wet)
            named.pcm.samples.push_back(static_cast<std::int16_t>(std::lround(v * gain)));
        out.push_back(std::move(named));
    };

    for (const Record& r : src.records) {
        if (r.kind() == "sound") {
            finish_sound();
            sound = &r;
            std::string name = r.text("name");
            for (char c : name)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                    r.fail("name may only use letters, digits, '_' and '-'");
            for (const NamedSound& s : out)
                if (s.name == name) r.fail("a sound named " + name + " already exists");
            double length = r.number("length", 1, 10000);
            peak_db = r.number("peak", -60, -0.1);
            echo_delay = r.number_or("echo-delay", 0, 0, 2000);
            echo_gain = r.number_or("echo-gain", 0, 0, 0.95);
            echo_count = r.integer_or("echo-count", echo_delay > 0 ? 1 : 0, 0, 20);
            r.finish();
            mix.assign(static_cast<size_t>(std::lround(ms_to_samples(length))), 0.0);
            layers = 0;
        } else {
            if (!sound) r.fail("a layer needs a sound item above it");
            Layer l = read_layer(r, static_cast<double>(mix.size()) * 1000.0 / sample_rate + 1e-6);
            // Each noise layer gets its own fixed seed from its position.
            render_layer(l, mix,
                         0x5EED0000u + static_cast<std::uint64_t>(out.size()) * 64 +
                             static_cast<std::uint64_t>(layers));
            ++layers;
        }
    }
    finish_sound();

    for (const std::string& needed : required_sounds) {
        bool found = false;
        for (const NamedSound& s : out) found = found || s.name == needed;
        if (!found) throw ContentError(src.origin + ": the game needs a sound named " + needed);
    }
    return out;
}

}  // namespace contentgen
