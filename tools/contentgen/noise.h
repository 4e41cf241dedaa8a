#pragma once

#include <cstdint>

namespace korv::contentgen {

// Smooth value noise in 0..1 on a unit lattice, keyed on position only, so
// that a picture does not depend on the order in which it is painted.
double ValueNoise(std::uint64_t seed, double x, double y);
// Five octaves of ValueNoise, normalised back to 0..1.
double FractalNoise(std::uint64_t seed, double x, double y);

}  // namespace korv::contentgen
