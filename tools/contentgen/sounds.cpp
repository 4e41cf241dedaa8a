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
#include "contentgen/sounds.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "contentgen/random.h"

namespace korv::contentgen {

namespace {

constexpr int kSampleRate = 44100;
constexpr double kPi = 3.14159265358979323846;

const std::vector<std::string> kRequiredSounds = {"01", "02", "03"};

struct Layer {
    std::string wave;
    double start = 0, length = 0;
    double freq = 440, to = 440, glide = 0;
    double attack = 1, decay = 0, release = 1;
    double level = 1, detune = 0, cutoff = 10000, q = 1;
};

double MsToSamples(double ms) {
    return ms * kSampleRate / 1000.0;
}

double FrequencyAt(const Layer& l, double tMs) {
    if (l.glide <= 0.0 || l.to == l.freq) return l.freq;
    double k = std::min(tMs / l.glide, 1.0);
    k = 1.0 - (1.0 - k) * (1.0 - k);  // fast start, settling on the target
    return l.freq * std::pow(l.to / l.freq, k);
}

double EnvelopeAt(const Layer& l, double tMs) {
    double e = 1.0;
    if (tMs < l.attack) {
        double s = std::sin(0.5 * kPi * tMs / l.attack);
        e = s * s;
    } else if (l.decay > 0.0) {
        e = std::exp(-(tMs - l.attack) / l.decay);
    }
    double left = l.length - tMs;
    if (left < l.release) {
        double c = std::sin(0.5 * kPi * std::max(left, 0.0) / l.release);
        e *= c * c;
    }
    return e;
}

// Additive synthesis keeps every harmonic below Nyquist, and the cosine
// taper toward `cutoff` rounds off the edges so the tone is not buzzy.
double BandLimited(const std::string& wave, double phase, double freq, double cutoff) {
    if (wave == "sine") return std::sin(2.0 * kPi * phase);
    double limit = std::min(cutoff, kSampleRate * 0.45);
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
        double taper = std::cos(0.5 * kPi * n * freq / limit);
        sum += amp * taper * taper * std::sin(2.0 * kPi * n * phase);
    }
    return sum;
}

void RenderLayer(const Layer& l, std::vector<double>& mix, std::uint64_t noiseSeed) {
    const auto first = static_cast<size_t>(std::lround(MsToSamples(l.start)));
    const auto count = static_cast<size_t>(std::lround(MsToSamples(l.length)));
    // Two voices a few cents apart beat gently; one voice when not detuned.
    const int voices = l.detune != 0.0 ? 2 : 1;
    double phase[2] = {0.0, 0.37};
    Random noise(noiseSeed);
    // Two band-pass stages in a row: steeper skirts make noise a soft
    // "whoosh" rather than hiss.
    double ic1[2] = {0.0, 0.0}, ic2[2] = {0.0, 0.0};
    for (size_t i = 0; i < count && first + i < mix.size(); ++i) {
        double tMs = static_cast<double>(i) * 1000.0 / kSampleRate;
        double f = FrequencyAt(l, tMs);
        double v = 0.0;
        if (l.wave == "noise") {
            // Zero-delay-feedback state-variable band-pass; stable at any centre.
            double g = std::tan(kPi * std::min(f, kSampleRate * 0.45) / kSampleRate);
            double k = 1.0 / l.q;
            double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1;
            v = noise.Range(-1.0, 1.0);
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
                v += BandLimited(l.wave, phase[voice], fv, l.cutoff) / voices;
                phase[voice] += fv / kSampleRate;
                phase[voice] -= std::floor(phase[voice]);
            }
        }
        mix[first + i] += v * EnvelopeAt(l, tMs) * l.level;
    }
}

Layer ReadLayer(const Record& r, double soundLength) {
    Layer l;
    l.wave = r.Choice("wave", {"sine", "triangle", "square", "saw", "noise"});
    l.start = r.Number("start", 0, 10000);
    l.length = r.Number("length", 1, 10000);
    l.freq = r.Number("freq", 20, 20000);
    l.to = r.NumberOr("to", l.freq, 20, 20000);
    l.glide = r.NumberOr("glide", 0, 0, 10000);
    l.attack = r.Number("attack", 0.1, 10000);
    l.decay = r.Number("decay", 0, 100000);
    l.release = r.Number("release", 0.1, 10000);
    l.level = r.NumberOr("level", 1, 0, 10);
    l.detune = r.NumberOr("detune", 0, 0, 1200);
    l.cutoff = r.NumberOr("cutoff", l.cutoff, 20, 22050);
    l.q = r.NumberOr("q", l.q, 0.1, 50);
    r.Finish();
    if (l.start + l.length > soundLength) r.Fail("ends after the end of its sound");
    if (l.attack + l.release > l.length) r.Fail("attack and release are longer than the layer");
    return l;
}

}  // namespace

std::vector<NamedSound> RenderSounds(const SourceFile& src) {
    src.AllowKinds({"sound", "layer"});
    std::vector<NamedSound> out;
    const Record* sound = nullptr;
    std::vector<double> mix;
    double peakDb = -6.0, echoDelay = 0.0, echoGain = 0.0;
    int echoCount = 0, layers = 0;

    auto finishSound = [&] {
        if (!sound) return;
        if (layers == 0) sound->Fail("has no layers");
        std::vector<double> wet = mix;
        const auto delay = static_cast<size_t>(std::lround(MsToSamples(echoDelay)));
        for (int k = 1; k <= echoCount && delay > 0; ++k) {
            double g = std::pow(echoGain, k);
            for (size_t i = static_cast<size_t>(k) * delay; i < wet.size(); ++i)
                wet[i] += g * mix[i - static_cast<size_t>(k) * delay];
        }
        // Echoes may still ring at the end; a short fade keeps it click-free.
        const size_t fade = std::min(wet.size(), static_cast<size_t>(MsToSamples(4.0)));
        for (size_t i = 0; i < fade; ++i) {
            double c = std::sin(0.5 * kPi * static_cast<double>(i) / static_cast<double>(fade));
            wet[wet.size() - 1 - i] *= c * c;
        }
        double peak = 0.0;
        for (double v : wet) peak = std::max(peak, std::abs(v));
        if (peak < 1e-9) sound->Fail("is silent");
        double gain = std::pow(10.0, peakDb / 20.0) * 32767.0 / peak;
        NamedSound named;
        named.name = sound->Text("name");
        named.pcm.sampleRate = kSampleRate;
        named.pcm.channels = 1;
        for (double v : wet)
            named.pcm.samples.push_back(static_cast<std::int16_t>(std::lround(v * gain)));
        out.push_back(std::move(named));
    };

    for (const Record& r : src.records) {
        if (r.kind() == "sound") {
            finishSound();
            sound = &r;
            std::string name = r.Text("name");
            for (char c : name)
                if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '-')
                    r.Fail("name may only use letters, digits, '_' and '-'");
            for (const NamedSound& s : out)
                if (s.name == name) r.Fail("a sound named " + name + " already exists");
            double length = r.Number("length", 1, 10000);
            peakDb = r.Number("peak", -60, -0.1);
            echoDelay = r.NumberOr("echo-delay", 0, 0, 2000);
            echoGain = r.NumberOr("echo-gain", 0, 0, 0.95);
            echoCount = r.IntegerOr("echo-count", echoDelay > 0 ? 1 : 0, 0, 20);
            r.Finish();
            mix.assign(static_cast<size_t>(std::lround(MsToSamples(length))), 0.0);
            layers = 0;
        } else {
            if (!sound) r.Fail("a layer needs a sound item above it");
            Layer l = ReadLayer(r, static_cast<double>(mix.size()) * 1000.0 / kSampleRate + 1e-6);
            // Each noise layer gets its own fixed seed from its position.
            RenderLayer(l, mix,
                        0x5EED0000u + static_cast<std::uint64_t>(out.size()) * 64 +
                            static_cast<std::uint64_t>(layers));
            ++layers;
        }
    }
    finishSound();

    for (const std::string& needed : kRequiredSounds) {
        bool found = false;
        for (const NamedSound& s : out) found = found || s.name == needed;
        if (!found) throw ContentError(src.origin + ": the game needs a sound named " + needed);
    }
    return out;
}

}  // namespace korv::contentgen
