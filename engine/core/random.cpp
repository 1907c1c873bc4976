/*
 * Produces a repeatable stream of draws from one seed, with both ranges and value() built on
 * next().
 */
#include "engine/core/random.h"

namespace engine {

static uint64_t splitmix(uint64_t& x) {
  uint64_t z = (x += 0x9e3779b97f4a7c15ull);
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
  z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
  return z ^ (z >> 31);
}

void Random::setSeed(uint64_t seed) {
  seed_ = seed;
  // Spreads the seed over both state words, so even seed 0 starts from a mixed state.
  uint64_t x = seed;
  state_[0] = splitmix(x);
  state_[1] = splitmix(x);
}

uint32_t Random::next() {
  // xorshift128+
  uint64_t s1 = state_[0];
  const uint64_t s0 = state_[1];
  state_[0] = s0;
  s1 ^= s1 << 23;
  state_[1] = s1 ^ s0 ^ (s1 >> 17) ^ (s0 >> 26);
  return uint32_t((state_[1] + s0) >> 32);
}

int Random::range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  uint64_t span = uint64_t(int64_t(maxExclusive) - int64_t(min));
  // Scales the draw without a modulo: with span 6, a draw of 2^31 gives offset 3.
  return int(int64_t(min) + int64_t((uint64_t(next()) * span) >> 32));
}

float Random::value() { return float(next() >> 8) / float((1u << 24) - 1); }

float Random::range(float min, float maxInclusive) { return min + (maxInclusive - min) * value(); }

}  // namespace engine
