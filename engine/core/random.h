#pragma once
// Seeded random numbers. The same seed gives the same draws on every machine.
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(uint64_t seed = 1) { setSeed(seed); }
  void setSeed(uint64_t seed);
  uint64_t seed() const { return seed_; }
  // Integer in [min, maxExclusive); min when the range is empty.
  int range(int min, int maxExclusive);
  // Float in [min, maxInclusive].
  float range(float min, float maxInclusive);
  float value();  // [0, 1]
  uint32_t next();

 private:
  uint64_t seed_ = 1;
  uint64_t state_[2]{};
};

}  // namespace engine
