/*
 * Turns flattened outlines into coverage masks. FillCoverage collects every non-horizontal edge of
 * the polylines, each closed back to its start. For each pixel row in the outline's vertical
 * extent it samples 16 sub-scanlines, sorts the edge crossings by x and adds exact horizontal
 * spans wherever the winding count is nonzero. StrokeCoverage instead measures the distance from
 * each pixel centre in a segment's padded bounding box to that segment. It keeps the largest
 * coverage per pixel, so overlapping segments and joins never add up.
 */
#include "contentgen/raster.h"

#include <algorithm>
#include <cmath>

namespace korv::contentgen {

namespace {

// Sub-scanlines per pixel row; across a row, coverage is exact.
constexpr int kSubRows = 16;

struct Edge {
    // Edges are stored top to bottom, and dir keeps their original direction for the winding
    // count.
    Point a, b;  // a.y < b.y
    int dir;     // +1 downward in the source, -1 upward
};

struct Crossing {
    double x;
    int dir;
};

// Adds the length of [x0, x1) that falls in each pixel, times `weight`.
void AddSpan(std::vector<float>& row, double x0, double x1, float weight) {
    const int w = static_cast<int>(row.size());
    x0 = std::max(x0, 0.0);
    x1 = std::min(x1, static_cast<double>(w));
    // After clamping, x1 <= x0 means the span misses the row entirely.
    if (x1 <= x0) return;
    // Example: x0 2.25, x1 4.5 adds 0.75·weight to pixel 2, weight to pixel 3 and 0.5·weight to
    // pixel 4.
    int first = static_cast<int>(x0), last = static_cast<int>(std::ceil(x1)) - 1;
    if (first == last) {
        row[first] += static_cast<float>(x1 - x0) * weight;
        return;
    }
    row[first] += static_cast<float>(first + 1 - x0) * weight;
    for (int x = first + 1; x < last; ++x) row[x] += weight;
    row[last] += static_cast<float>(x1 - last) * weight;
}

}  // namespace

Mask FillCoverage(const std::vector<Polyline>& lines, int w, int h) {
    Mask out(w, h);
    std::vector<Edge> edges;
    double top = h, bottom = 0;
    for (const Polyline& l : lines) {
        const size_t n = l.points.size();
        for (size_t i = 0; i < n; ++i) {
            Point a = l.points[i], b = l.points[(i + 1) % n];
            // A horizontal edge never crosses a sub-scanline, so it is skipped.
            if (a.y == b.y) continue;
            int dir = 1;
            if (a.y > b.y) std::swap(a, b), dir = -1;
            edges.push_back({a, b, dir});
            top = std::min(top, a.y), bottom = std::max(bottom, b.y);
        }
    }
    // Only rows within the edges' extent are scanned. With no edges, top stays h and bottom stays
    // 0, so no rows are scanned.
    const int y0 = std::max(0, static_cast<int>(std::floor(top)));
    const int y1 = std::min(h - 1, static_cast<int>(std::ceil(bottom)));
    std::vector<float> row(static_cast<size_t>(w));
    std::vector<Crossing> crossings;
    const float weight = 1.0f / kSubRows;
    for (int y = y0; y <= y1; ++y) {
        std::fill(row.begin(), row.end(), 0.0f);
        for (int s = 0; s < kSubRows; ++s) {
            // Each sub-scanline samples at the middle of its sixteenth of the row.
            const double sy = y + (s + 0.5) / kSubRows;
            crossings.clear();
            for (const Edge& e : edges)
                if (sy >= e.a.y && sy < e.b.y)
                    crossings.push_back(
                        {e.a.x + (sy - e.a.y) * (e.b.x - e.a.x) / (e.b.y - e.a.y), e.dir});
            std::sort(crossings.begin(), crossings.end(),
                      [](const Crossing& p, const Crossing& q) { return p.x < q.x; });
            int winding = 0;
            for (size_t i = 0; i + 1 < crossings.size(); ++i) {
                winding += crossings[i].dir;
                // The span between crossing i and crossing i+1 is inside when the winding after
                // crossing i is nonzero.
                if (winding != 0) AddSpan(row, crossings[i].x, crossings[i + 1].x, weight);
            }
        }
        // Rounding in the float sums can push a pixel slightly past 1.
        for (int x = 0; x < w; ++x) out.At(x, y) = std::min(1.0f, row[static_cast<size_t>(x)]);
    }
    return out;
}

Mask StrokeCoverage(const std::vector<Polyline>& lines, double width, int w, int h, double taper) {
    Mask out(w, h);
    for (const Polyline& l : lines) {
        const size_t n = l.points.size();
        // A closed polyline has n segments, counting the one back to its start, and an open one
        // has n−1.
        const size_t segments = l.closed ? n : n - 1;
        if (n == 0) continue;
        // Lengths along the line, for the taper.
        std::vector<double> along(n + 1, 0.0);
        for (size_t i = 1; i <= n; ++i) {
            const Point a = l.points[i - 1], b = l.points[i % n];
            along[i] = along[i - 1] + std::hypot(b.x - a.x, b.y - a.y);
        }
        // The floor keeps a zero-length line from dividing by zero.
        const double total = std::max(along[segments], 1e-9);
        // A one-point line still gets one pass with a = b, which draws a round dot of the full
        // width.
        for (size_t i = 0; i < std::max<size_t>(segments, 1); ++i) {
            const Point a = l.points[i], b = l.points[(i + 1) % n];
            // The width varies linearly with distance: width 4 with taper 0.5 is 4 at the start, 3
            // halfway and 2 at the end.
            const double wa = width * (1.0 + (taper - 1.0) * along[i] / total);
            const double wb = width * (1.0 + (taper - 1.0) * along[i + 1] / total);
            // The scanned box reaches half the widest width plus one pixel beyond the segment,
            // enough for the anti-aliased edge.
            const double reach = std::max(wa, wb) / 2.0 + 1.0;
            const int xa = std::max(0, static_cast<int>(std::floor(std::min(a.x, b.x) - reach)));
            const int xb = std::min(w - 1, static_cast<int>(std::ceil(std::max(a.x, b.x) + reach)));
            const int ya = std::max(0, static_cast<int>(std::floor(std::min(a.y, b.y) - reach)));
            const int yb = std::min(h - 1, static_cast<int>(std::ceil(std::max(a.y, b.y) + reach)));
            const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
            for (int y = ya; y <= yb; ++y)
                for (int x = xa; x <= xb; ++x) {
                    const double px = x + 0.5 - a.x, py = y + 0.5 - a.y;
                    const double t =
                        len2 > 0.0 ? std::clamp((px * dx + py * dy) / len2, 0.0, 1.0) : 0.0;
                    const double d = std::hypot(px - t * dx, py - t * dy);
                    const double lw = wa + (wb - wa) * t;
                    // Lines thinner than a pixel fade instead of thinning.
                    const double cover =
                        std::clamp(std::max(lw, 1.0) / 2.0 + 0.5 - d, 0.0, 1.0) * std::min(lw, 1.0);
                    float& m = out.At(x, y);
                    // The maximum, not the sum, so joins and self-overlaps are not darker.
                    m = std::max(m, static_cast<float>(cover));
                }
        }
    }
    return out;
}

}  // namespace korv::contentgen
