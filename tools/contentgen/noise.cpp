/*
 * Smooth noise from hashed lattice values. ValueNoise blends the four corner values of the unit
 * cell around a point. FractalNoise sums five octaves, each with its own seed, a frequency of
 * about twice the one before and half its weight, and divides by the total weight.
 */
#include "contentgen/noise.h"

#include <cmath>

#include "contentgen/random.h"

namespace korv::contentgen {

double ValueNoise(std::uint64_t seed, double x, double y) {
    double fx = std::floor(x), fy = std::floor(y);
    auto ix = static_cast<std::int64_t>(fx), iy = static_cast<std::int64_t>(fy);
    double tx = x - fx, ty = y - fy;
    // Quintic fade 6t⁵−15t⁴+10t³: its slope is zero at both cell edges, so the surface has no
    // creases along lattice lines.
    tx = tx * tx * tx * (tx * (tx * 6 - 15) + 10);
    ty = ty * ty * ty * (ty * (ty * 6 - 15) + 10);
    double a = HashUnit(seed, ix, iy), b = HashUnit(seed, ix + 1, iy);
    double c = HashUnit(seed, ix, iy + 1), d = HashUnit(seed, ix + 1, iy + 1);
    return (a + (b - a) * tx) + ((c + (d - c) * tx) - (a + (b - a) * tx)) * ty;
}

double FractalNoise(std::uint64_t seed, double x, double y) {
    double sum = 0.0, amp = 0.5, norm = 0.0;
    for (int octave = 0; octave < 5; ++octave) {
        sum += amp * ValueNoise(seed + static_cast<std::uint64_t>(octave) * 101, x, y);
        norm += amp;
        amp *= 0.5;
        x = x * 2.03 + 17.1;
        y = y * 2.03 - 5.7;
    }
    return sum / norm;
}

}  // namespace korv::contentgen
