// Makes every sound the game plays, from nothing but arithmetic: oscillators, noise,
// filters and envelopes. Run by the build; the same binary always writes the same bytes.
//
//   sound_synth OUTPUT_DIR        writes OUTPUT_DIR/NAME.wav for every sound below
//
// 22050 Hz mono 16-bit. The loops (fire, music) are rendered so that their last sample
// runs straight into their first: note tails wrap around, noise beds are cross-faded.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/audio/wav.h"

namespace {

constexpr int kRate = 22050;
constexpr double kTau = 6.283185307179586;
constexpr double kPi = kTau / 2;

using Samples = std::vector<float>;

size_t frames(double seconds) { return size_t(std::lround(seconds * kRate)); }
double midi(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// xorshift32: white noise that is the same on every machine and every run.
struct Noise {
  uint32_t state;
  explicit Noise(uint32_t seed) : state(seed ? seed : 0x9e3779b9u) {}
  uint32_t bits() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
  }
  float white() { return float(bits() / 4294967296.0 * 2.0 - 1.0); }
  float uniform() { return float(bits() / 4294967296.0); }
};

// Zero-delay-feedback state-variable filter: stable at any cutoff below Nyquist, so
// sweeps can go anywhere.
struct Svf {
  double ic1 = 0, ic2 = 0;
  double low = 0, band = 0, high = 0;
  void run(double x, double cutoff, double q) {
    const double g = std::tan(kPi * std::clamp(cutoff, 10.0, 0.45 * kRate) / kRate);
    const double k = 1.0 / q;
    const double a1 = 1.0 / (1.0 + g * (g + k)), a2 = g * a1, a3 = g * a2;
    const double v3 = x - ic2;
    const double v1 = a1 * ic1 + a2 * v3;
    const double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    band = v1;
    high = x - k * v1 - v2;
  }
};

double expDecay(double t, double tau) { return std::exp(-t / tau); }
// Linear attack, then exponential decay.
double pluck(double t, double attack, double tau) {
  return t < attack ? t / attack : expDecay(t - attack, tau);
}
// Exponential glide from f0 to f1 with time constant tau; returns the phase in cycles.
double glidePhase(double t, double f0, double f1, double tau) {
  return f1 * t + (f0 - f1) * tau * (1 - std::exp(-t / tau));
}
// Band-limited sawtooth from harmonics (no aliasing at these note ranges).
double saw(double phase, double freq, int maxHarmonics = 16) {
  double s = 0;
  for (int k = 1; k <= maxHarmonics && k * freq < 0.45 * kRate; ++k) s += std::sin(kTau * k * phase) / k;
  return s * 0.55;
}
double square(double phase, double freq, int maxHarmonics = 9) {
  double s = 0;
  for (int k = 1; k <= maxHarmonics && k * freq < 0.45 * kRate; k += 2) s += std::sin(kTau * k * phase) / k;
  return s * 0.8;
}

void normalise(Samples& s, float peak) {
  float m = 0;
  for (float x : s) m = std::max(m, std::fabs(x));
  if (m > 0)
    for (float& x : s) x *= peak / m;
}
void softClip(Samples& s, float drive) {
  for (float& x : s) x = float(std::tanh(drive * x) / std::tanh(drive));
}
// Removes the offset that leaky noise integrators leave. A loop loses its mean (a
// filter would leave a seam at the loop point); a one-shot goes through a 20 Hz high-pass.
void removeDc(Samples& s, bool loop) {
  if (loop) {
    double mean = 0;
    for (float x : s) mean += x;
    mean /= double(s.size());
    for (float& x : s) x -= float(mean);
    return;
  }
  const double r = 1 - kTau * 20 / kRate;
  double x1 = 0, y1 = 0;
  for (float& x : s) {
    const double y = x - x1 + r * y1;
    x1 = x;
    y1 = y;
    x = float(y);
  }
}
// Short fades so one-shots start and end at zero.
void edges(Samples& s, double inSeconds, double outSeconds) {
  const size_t in = std::min(frames(inSeconds), s.size()), out = std::min(frames(outSeconds), s.size());
  for (size_t i = 0; i < in; ++i) s[i] *= float(i) / float(in);
  for (size_t i = 0; i < out; ++i) s[s.size() - 1 - i] *= float(i) / float(out);
}
// Makes `s` (longer than `length` by a tail) loop seamlessly by fading the tail into the
// head; the result is exactly `length` long.
void crossfadeLoop(Samples& s, size_t length) {
  const size_t fade = s.size() - length;
  for (size_t i = 0; i < fade; ++i) {
    const double w = std::sin(0.5 * kPi * double(i) / double(fade));
    s[i] = float(s[i] * w + s[length + i] * std::sqrt(1 - w * w));
  }
  s.resize(length);
}

// ---- one-shots -------------------------------------------------------------------------

Samples click() {
  Noise n(11);
  Samples s(frames(0.05));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    s[i] = float(0.7 * std::sin(kTau * 1900 * t) * expDecay(t, 0.007) + 0.5 * n.white() * expDecay(t, 0.0015));
  }
  normalise(s, 0.8f);
  edges(s, 0.0005, 0.005);
  return s;
}

// Bright major arpeggio that lands on a held chord.
Samples success() {
  Samples s(frames(1.9));
  auto note = [&](double start, int key, double amp, double tau) {
    const double f = midi(key);
    double ph = 0;
    for (size_t i = frames(start); i < s.size(); ++i) {
      const double t = double(i) / kRate - start;
      // Vibrato creeping in as the note is held.
      ph += f * (1 + 0.004 * std::sin(kTau * 5.5 * t) * std::min(1.0, t / 0.3)) / kRate;
      const double tone = std::sin(kTau * ph) + 0.35 * std::sin(kTau * 2 * ph) + 0.18 * std::sin(kTau * 3 * ph) +
                          0.08 * std::sin(kTau * 4 * ph);
      s[i] += float(amp * tone * pluck(t, 0.006, tau));
    }
  };
  const int arpeggio[] = {72, 76, 79};  // C5 E5 G5
  for (int k = 0; k < 3; ++k) note(0.11 * k, arpeggio[k], 0.5, 0.12);
  for (int key : {72, 76, 79, 84}) note(0.33, key, 0.32, 0.7);  // the C major chord, C6 on top
  note(0.33, 60, 0.3, 0.6);                                      // and C4 under it
  normalise(s, 0.85f);
  edges(s, 0.001, 0.25);
  return s;
}

// Four falling notes on a muted brass-like saw, the last one wobbling.
Samples fail() {
  Samples s(frames(1.75));
  const int keys[] = {67, 66, 65, 64};  // G4 F#4 F4 E4
  const double starts[] = {0, 0.3, 0.6, 0.9}, lengths[] = {0.27, 0.27, 0.27, 0.8};
  for (int k = 0; k < 4; ++k) {
    Svf filter;
    const double f = midi(keys[k] - 12);
    double phase = 0;
    const size_t begin = frames(starts[k]), count = frames(lengths[k] + 0.05);
    for (size_t i = 0; i < count && begin + i < s.size(); ++i) {
      const double t = double(i) / kRate;
      const double wobble = k == 3 ? 1 + 0.03 * std::sin(kTau * 6 * t) : 1;
      phase += f * wobble / kRate;
      const double env = t < 0.02 ? t / 0.02 : t < lengths[k] ? 1 - 0.3 * (t / lengths[k]) : expDecay(t - lengths[k], 0.015);
      // The "wah": the filter opens with each note and closes again.
      const double cutoff = 300 + 1700 * std::sin(kPi * std::min(1.0, t / lengths[k]));
      filter.run(saw(phase, f * wobble), cutoff, 2.0);
      s[begin + i] += float(0.6 * filter.low * env);
    }
  }
  normalise(s, 0.85f);
  edges(s, 0.001, 0.1);
  return s;
}

// A body blow: falling low thump, a slap of filtered noise, a little grit.
Samples hit(uint32_t seed, double seconds, double f0, double f1, double thumpTau, double slapCutoff, double slapTau,
            double windup) {
  Noise n(seed);
  Svf slap, wind;
  Samples s(frames(seconds));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double x = 0;
    if (windup > 0 && t < windup) {  // the swing before the contact
      wind.run(n.white(), 600 + 1800 * t / windup, 1.2);
      x += 0.25 * wind.band * std::sin(kPi * t / windup);
    }
    const double c = t - windup;
    if (c >= 0) {
      x += 0.9 * std::sin(kTau * glidePhase(c, f0, f1, 0.03)) * pluck(c, 0.002, thumpTau);
      slap.run(n.white(), slapCutoff, 0.8);
      x += 0.7 * slap.low * expDecay(c, slapTau);
      x += 0.25 * n.white() * expDecay(c, 0.004);
    }
    s[i] = float(x);
  }
  normalise(s, 1.0f);
  softClip(s, 2.5f);
  normalise(s, 0.9f);
  edges(s, 0.0005, 0.03);
  return s;
}

Samples punch() { return hit(21, 0.28, 190, 55, 0.07, 2200, 0.03, 0); }
Samples kick() { return hit(22, 0.42, 150, 42, 0.11, 3200, 0.045, 0.07); }
Samples footstep() { return hit(23, 0.16, 110, 60, 0.03, 1400, 0.018, 0); }

Samples gunshot() {
  Noise n(31);
  Svf body, tail;
  Samples s(frames(0.8));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double w = n.white();
    double x = 1.0 * w * expDecay(t, 0.004);                       // the crack
    body.run(w, 300 + 5700 * expDecay(t, 0.03), 0.9);
    x += 0.9 * body.low * expDecay(t, 0.09);                       // the blast
    x += 0.8 * std::sin(kTau * glidePhase(t, 95, 38, 0.05)) * pluck(t, 0.001, 0.12);  // the boom
    tail.run(n.white(), 250 + 900 * expDecay(t, 0.15), 0.7);
    x += 0.45 * tail.low * expDecay(t, 0.22);                      // the room answering
    s[i] = float(x);
  }
  normalise(s, 1.0f);
  softClip(s, 3.0f);
  normalise(s, 0.9f);
  edges(s, 0.0002, 0.1);
  return s;
}

// Metal struck by a round: a tick, a short bell-like ping falling in pitch, some dust.
Samples bulletHit() {
  Noise n(41);
  Svf dust;
  Samples s(frames(0.42));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double carrier = glidePhase(t, 2600, 2100, 0.1);
    const double index = 2.5 * expDecay(t, 0.04);
    double x = 0.5 * std::sin(kTau * carrier + index * std::sin(kTau * 1.41 * carrier)) * pluck(t, 0.001, 0.09);
    x += 0.8 * n.white() * expDecay(t, 0.002);
    dust.run(n.white(), 3500, 0.6);
    x += 0.3 * dust.band * expDecay(t, 0.05);
    s[i] = float(x);
  }
  normalise(s, 0.85f);
  edges(s, 0.0002, 0.05);
  return s;
}

Samples explosion() {
  Noise n(51);
  Svf blast, rumble;
  Samples s(frames(2.6));
  double brown = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double w = n.white();
    blast.run(w, 150 + 4200 * expDecay(t, 0.35), 0.8);
    double x = 1.0 * blast.low * pluck(t, 0.004, 0.55);
    brown = 0.995 * brown + 0.05 * n.white();
    rumble.run(brown, 110, 0.9);
    x += 2.2 * rumble.low * pluck(t, 0.02, 0.9);
    x += 0.9 * std::sin(kTau * glidePhase(t, 70, 28, 0.2)) * pluck(t, 0.003, 0.35);
    // Debris crackling in the first second.
    if (t < 1.2 && n.uniform() < 0.0025 * (1.2 - t)) x += 0.6 * n.white();
    s[i] = float(x);
  }
  normalise(s, 1.0f);
  softClip(s, 2.0f);
  normalise(s, 0.9f);
  edges(s, 0.0005, 0.3);
  return s;
}

// A car going up: the blast, a lower and longer boom, and sheet metal ringing out.
Samples explosionCar() {
  Samples s = explosion();
  Noise n(52);
  Svf clang;
  s.resize(frames(3.2), 0.f);
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double x = 0.7 * std::sin(kTau * glidePhase(t, 55, 22, 0.35)) * pluck(t, 0.004, 0.6);
    // Panels: two inharmonic partials that beat against each other, struck twice.
    for (double at : {0.05, 0.42}) {
      if (t < at) continue;
      const double c = t - at;
      x += 0.22 * (std::sin(kTau * 431 * c) + 0.7 * std::sin(kTau * 617 * c) + 0.4 * std::sin(kTau * 1093 * c)) *
           pluck(c, 0.001, 0.35);
    }
    clang.run(n.white(), 2500, 1.5);
    if (t > 0.6 && t < 1.6 && n.uniform() < 0.002) x += 0.4 * clang.band;
    s[i] += float(x);
  }
  normalise(s, 1.0f);
  softClip(s, 1.8f);
  normalise(s, 0.9f);
  edges(s, 0.0005, 0.3);
  return s;
}

// A prop struck: a knock of a given body (wood low and dull, metal high and ringing).
Samples knock(uint32_t seed, double seconds, double body, double ring, double ringTau, double noiseCutoff) {
  Noise n(seed);
  Svf grit;
  Samples s(frames(seconds));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    double x = 0.8 * std::sin(kTau * glidePhase(t, body * 1.6, body, 0.01)) * pluck(t, 0.001, 0.05);
    if (ring > 0)
      x += 0.4 * (std::sin(kTau * ring * t) + 0.5 * std::sin(kTau * ring * 2.76 * t)) * pluck(t, 0.001, ringTau);
    grit.run(n.white(), noiseCutoff, 0.8);
    x += 0.6 * grit.band * expDecay(t, 0.02);
    s[i] = float(x);
  }
  normalise(s, 0.9f);
  edges(s, 0.0003, 0.03);
  return s;
}

Samples crateHit() { return knock(91, 0.35, 140, 0, 0, 1800); }
Samples signHit() { return knock(92, 0.9, 220, 780, 0.25, 4200); }

// A tree shaken: a dull thump in the trunk and leaves rustling after it.
Samples treeHit() {
  Samples s = knock(93, 0.8, 90, 0, 0, 900);
  Noise n(94);
  Svf leaves;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    leaves.run(n.white(), 5200, 0.6);
    s[i] += float(0.35 * leaves.high * std::sin(kPi * std::min(1.0, t / 0.8)) * (0.6 + 0.4 * n.uniform()));
  }
  normalise(s, 0.85f);
  edges(s, 0.0003, 0.1);
  return s;
}

// Heavy hinges turning: a slow, rough squeal that bends in pitch, then the stop.
Samples gateOpen() {
  Noise n(95);
  Svf rasp;
  Samples s(frames(1.6));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double f = 180 + 90 * std::sin(kPi * t / 1.3) + 12 * std::sin(kTau * 7 * t);
    phase += f / kRate;
    rasp.run(n.white(), f * 4, 4.0);
    double x = t < 1.3 ? (0.5 * saw(phase, f, 10) + 0.5 * rasp.band) * std::sin(kPi * t / 1.3) : 0;
    if (t >= 1.3) x += 0.9 * std::sin(kTau * glidePhase(t - 1.3, 120, 60, 0.03)) * pluck(t - 1.3, 0.001, 0.08);
    s[i] = float(x);
  }
  normalise(s, 0.8f);
  edges(s, 0.01, 0.05);
  return s;
}

// A beam weapon: a falling, buzzing FM zap.
Samples laser() {
  Samples s(frames(0.32));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const double carrier = glidePhase(t, 2400, 500, 0.08);
    s[i] = float(std::sin(kTau * carrier + 3.0 * expDecay(t, 0.1) * std::sin(kTau * 0.5 * carrier)) * pluck(t, 0.002, 0.09));
  }
  normalise(s, 0.75f);
  edges(s, 0.0005, 0.03);
  return s;
}

// A rush of air past the ears: band-passed noise sweeping up and down, swelling.
Samples whoosh() {
  Noise n(61);
  Svf first, second;  // two band-passes in a row: a narrower, more audible sweep
  Samples s(frames(0.9));
  const double len = double(s.size()) / kRate;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate, u = t / len;
    const double centre = 300 + 1500 * std::sin(kPi * std::pow(u, 0.8));
    first.run(n.white(), centre, 2.5);
    second.run(first.band, centre, 2.5);
    s[i] = float(second.band * std::pow(std::sin(kPi * u), 2));
  }
  normalise(s, 0.8f);
  return s;
}

// A swelling FM sweep over a rumble; `rising` chooses growing or shrinking.
Samples transform(bool rising) {
  Noise n(rising ? 71 : 72);
  Svf shimmer;
  const double len = rising ? 1.3 : 1.0;
  Samples s(frames(len));
  double phase = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate, u = t / len;
    const double f = rising ? 90 * std::pow(5.0, u) : 600 * std::pow(1.0 / 6.0, u);
    phase += f / kRate;
    const double env = rising ? std::sin(0.5 * kPi * std::min(1.0, u / 0.85)) * (u > 0.85 ? (1 - u) / 0.15 : 1)
                              : (u < 0.08 ? u / 0.08 : std::pow(1 - u, 1.5));
    double x = 0.6 * std::sin(kTau * phase + 2.5 * std::sin(kTau * 2 * phase));
    x += 0.3 * std::sin(kTau * 0.5 * phase);  // the body's weight under the sweep
    shimmer.run(n.white(), f * 6, 3.0);
    x += 0.35 * shimmer.band;
    s[i] = float(x * env);
  }
  normalise(s, 0.85f);
  edges(s, 0.002, 0.02);
  return s;
}

Samples coin() {
  Samples s(frames(0.45));
  for (size_t i = 0; i < s.size(); ++i) {
    const double t = double(i) / kRate;
    const bool second = t >= 0.075;
    const double f = second ? midi(88) : midi(83);  // E6 after B5
    const double local = second ? t - 0.075 : t;
    const double env = second ? pluck(local, 0.002, 0.14) : pluck(local, 0.002, 0.5);
    s[i] = float(0.5 * square(f * local, f, 7) * env);
  }
  normalise(s, 0.75f);
  edges(s, 0.0005, 0.03);
  return s;
}

// ---- loops -------------------------------------------------------------------------------

Samples fireLoop() {
  Noise n(81);
  Svf roar, crackle;
  const size_t length = frames(4.0), fade = frames(0.5);
  Samples s(length + fade);
  double brown = 0, flicker = 0, flickerTarget = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    brown = 0.997 * brown + 0.04 * n.white();
    if (i % 1500 == 0) flickerTarget = n.uniform();  // the flames breathe a few times a second
    flicker += (flickerTarget - flicker) * 0.0015;
    roar.run(brown + 0.05 * n.white(), 500 + 300 * flicker, 0.7);
    double x = roar.low * (0.6 + 0.5 * flicker);
    s[i] = float(x);
  }
  // Crackles written with wrap-around so they fall anywhere in the loop.
  const int pops = 70;
  for (int p = 0; p < pops; ++p) {
    const size_t at = size_t(n.uniform() * double(length));
    const double amp = 0.15 + 0.5 * n.uniform() * n.uniform();
    const double cutoff = 1500 + 3500 * n.uniform();
    const size_t len = frames(0.004 + 0.012 * n.uniform());
    crackle = {};
    for (size_t i = 0; i < len; ++i) {
      crackle.run(n.white(), cutoff, 1.5);
      s[(at + i) % length] += float(amp * crackle.band * expDecay(double(i) / kRate, 0.003));
    }
  }
  crossfadeLoop(s, length);
  normalise(s, 0.8f);
  return s;
}

// A loop of bars; every note is written with wrap-around so the loop point is seamless.
struct Song {
  double beat;  // seconds
  Samples s;
  Song(double bpm, int beats) : beat(60.0 / bpm), s(frames(beats * 60.0 / bpm)) {}

  // `voice(t, f)` gives the sample at time t into the note; the note lasts `beats` beats
  // plus `tail` seconds of release.
  void note(double atBeat, double beats, int key, double amp, double tail,
            const std::function<double(double t, double f, double held)>& voice) {
    const size_t begin = frames(atBeat * beat), count = frames(beats * beat + tail);
    const double f = midi(key), held = beats * beat;
    for (size_t i = 0; i < count; ++i) s[(begin + i) % s.size()] += float(amp * voice(double(i) / kRate, f, held));
  }
  void noise(double atBeat, double amp, uint32_t seed, const std::function<double(double t, double w, Svf&)>& voice,
             double seconds) {
    Noise n(seed);
    Svf filter;
    const size_t begin = frames(atBeat * beat), count = frames(seconds);
    for (size_t i = 0; i < count; ++i)
      s[(begin + i) % s.size()] += float(amp * voice(double(i) / kRate, n.white(), filter));
  }
};

double release(double t, double held, double attack, double tail) {
  if (t < attack) return t / attack;
  if (t < held) return 1;
  return expDecay(t - held, tail);
}

// Calm minor progression for the menus: pads, a walking bass, a bell arpeggio.
Samples musicMenu() {
  Song song(80, 16);  // 4 bars of 4/4: 12 s
  const int chords[4][3] = {{57, 60, 64}, {53, 57, 60}, {48, 52, 55}, {55, 59, 62}};  // Am F C G
  auto pad = [](double t, double f, double held) {
    const double env = release(t, held, 0.35, 0.5);
    return env * (saw(f * t * 0.997, f, 6) + saw(f * t * 1.003, f, 6)) * 0.5;
  };
  auto bass = [](double t, double f, double) {
    const double ph = f * t;
    return pluck(t, 0.01, 0.5) * (std::sin(kTau * ph) + 0.4 * std::sin(kTau * 2 * ph) * expDecay(t, 0.15));
  };
  auto bell = [](double t, double f, double) {
    return pluck(t, 0.003, 0.4) * std::sin(kTau * f * t + 1.2 * expDecay(t, 0.12) * std::sin(kTau * 2 * f * t));
  };
  for (int bar = 0; bar < 4; ++bar) {
    const double at = bar * 4.0;
    for (int k = 0; k < 3; ++k) song.note(at, 4, chords[bar][k], 0.16, 0.5, pad);
    const int root = chords[bar][0] - 24;
    song.note(at, 2, root, 0.55, 0.3, bass);
    song.note(at + 2, 1.5, root + 7, 0.45, 0.3, bass);
    song.note(at + 3.5, 0.5, root + 12, 0.35, 0.3, bass);
    const int pattern[8] = {0, 1, 2, 1, 0, 2, 1, 2};
    for (int e = 0; e < 8; ++e) song.note(at + e * 0.5, 0.5, chords[bar][pattern[e]] + 12, 0.22, 0.6, bell);
  }
  // A soft shaker on the off-beats keeps it moving.
  for (int b = 0; b < 16; ++b)
    song.noise(b + 0.5, 0.08, 900 + b, [](double t, double w, Svf& f) { f.run(w, 6000, 0.7); return f.high * expDecay(t, 0.03); },
               0.12);
  normalise(song.s, 0.8f);
  return std::move(song.s);
}

// Driving D minor at 160 bpm: drums, a pulsing bass, power chords and an ostinato.
Samples musicMission() {
  Song song(160, 32);  // 8 bars of 4/4: 12 s
  const int roots[8] = {50, 50, 46, 48, 50, 50, 46, 45};  // D D Bb C D D Bb A
  auto bass = [](double t, double f, double held) {
    const double env = release(t, held * 0.8, 0.004, 0.03);
    const double bright = 0.35 + 0.65 * expDecay(t, 0.06);
    return env * (std::sin(kTau * f * t) + bright * saw(f * t, f, 8));
  };
  auto power = [](double t, double f, double held) {
    const double env = release(t, held, 0.02, 0.15) * (0.7 + 0.3 * expDecay(t, 0.2));
    return env * (saw(f * t, f, 10) + 0.8 * saw(f * 1.4983 * t, f * 1.4983, 10));
  };
  auto lead = [](double t, double f, double held) {
    const double env = release(t, held * 0.9, 0.006, 0.05);
    const double vibrato = 0.003 * std::cos(kTau * 5 * t) / (kTau * 5);  // integrated ±0.3 % at 5 Hz
    return env * square(f * (t - vibrato), f, 7);
  };
  auto kickDrum = [](double t, double, double) {
    return pluck(t, 0.001, 0.12) * std::sin(kTau * glidePhase(t, 140, 45, 0.03));
  };
  for (int bar = 0; bar < 8; ++bar) {
    const double at = bar * 4.0;
    const int root = roots[bar];
    for (int e = 0; e < 8; ++e) song.note(at + e * 0.5, 0.5, root - 12, 0.32, 0.05, bass);
    song.note(at, 4, root, 0.12, 0.2, power);
    for (double k : {0.0, 1.5, 2.5}) song.note(at + k, 0.25, 0, 0.75, 0.3, kickDrum);
    for (double k : {1.0, 3.0})
      song.noise(at + k, 0.5, 700 + bar, [](double t, double w, Svf& f) {
        f.run(w, 1800, 0.6);
        return f.band * expDecay(t, 0.09) + 0.6 * std::sin(kTau * 190 * t) * expDecay(t, 0.04);
      }, 0.3);
    for (int e = 0; e < 8; ++e)
      song.noise(at + e * 0.5, e % 2 ? 0.12 : 0.07, 800 + bar * 8 + e,
                 [](double t, double w, Svf& f) { f.run(w, 7000, 0.7); return f.high * expDecay(t, 0.02); }, 0.08);
    // Two-bar ostinato over the root: 1 5 8 5 b7 5 8 5 in eighths, an octave up.
    const int steps[8] = {0, 7, 12, 7, 10, 7, 12, 15};
    if (bar % 2 == 1 || bar >= 4)
      for (int e = 0; e < 8; ++e) song.note(at + e * 0.5, 0.45, root + 12 + steps[e], 0.09, 0.06, lead);
  }
  normalise(song.s, 0.8f);
  return std::move(song.s);
}

struct Sound {
  const char* name;
  Samples (*make)();
  bool loop = false;
};

Samples grow() { return transform(true); }
Samples shrink() { return transform(false); }

const Sound kSounds[] = {
    {"click", click},
    {"success", success},
    {"fail", fail},
    {"punch", punch},
    {"kick", kick},
    {"gunshot", gunshot},
    {"bullet_hit", bulletHit},
    {"explosion", explosion},
    {"fire_loop", fireLoop, true},
    {"music_menu", musicMenu, true},
    {"music_mission", musicMission, true},
    {"whoosh", whoosh},
    {"grow", grow},
    {"shrink", shrink},
    {"coin", coin},
    {"footstep", footstep},
    {"explosion_car", explosionCar},
    {"crate_hit", crateHit},
    {"sign_hit", signHit},
    {"tree_hit", treeHit},
    {"gate_open", gateOpen},
    {"laser", laser},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT_DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  for (const Sound& sound : kSounds) {
    Samples s = sound.make();
    float peak = 0;
    for (float x : s) peak = std::max(peak, std::fabs(x));
    removeDc(s, sound.loop);
    normalise(s, peak);  // taking the offset away moves the peak
    if (!sound.loop) edges(s, 0, 0.002);
    engine::wav::Pcm16 pcm;
    pcm.sampleRate = kRate;
    pcm.channels = 1;
    pcm.samples.resize(s.size());
    for (size_t i = 0; i < s.size(); ++i)
      pcm.samples[i] = int16_t(std::lround(std::clamp(s[i], -1.f, 1.f) * 32767.f));
    std::string error;
    const std::string path = (dir / (std::string(sound.name) + ".wav")).string();
    if (!engine::wav::write(path, pcm, error)) {
      std::fprintf(stderr, "sound_synth: %s\n", error.c_str());
      return 1;
    }
  }
  return 0;
}
