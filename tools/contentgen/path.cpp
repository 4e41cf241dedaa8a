/*
 * Builds and parses vector paths in which every segment is a cubic Bézier. A Contour holds a start
 * point and then three points per segment: two controls and an end. PathReader turns SVG-style
 * path text into contours. Ellipse, RoundedRect, Star, Polygon and Sector build common shapes,
 * with angles measured clockwise from straight up. Transformed maps every point through an Affine,
 * and Flatten turns the curves into polylines for filling.
 */
#include "contentgen/path.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <numbers>

#include "contentgen/source_file.h"

namespace korv::contentgen {

namespace {

constexpr double kDegrees = std::numbers::pi / 180.0;

Point Lerp(Point a, Point b, double t) {
    return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// A straight line is stored as a cubic with its controls at one and two thirds, so that every
// segment has the same three-point shape. Flatten then sees zero second differences and emits a
// single chord for it.
void LineTo(Contour& c, Point from, Point to) {
    c.controls.push_back(Lerp(from, to, 1.0 / 3.0));
    c.controls.push_back(Lerp(from, to, 2.0 / 3.0));
    c.controls.push_back(to);
}

// The last end point, or the start when the contour has no segments yet.
Point End(const Contour& c) {
    return c.controls.empty() ? c.start : c.controls.back();
}

// A point on a circle, the angle clockwise from straight up.
Point OnCircle(Point centre, double rx, double ry, double degrees) {
    // Angle 0 gives the top (cx, cy−ry) and 90 gives the right (cx+rx, cy), so the angle turns
    // clockwise in y-down coordinates.
    return {centre.x + rx * std::sin(degrees * kDegrees),
            centre.y - ry * std::cos(degrees * kDegrees)};
}

// Cubic arcs from the contour's end (which lies at angle `from`) to `to`,
// in pieces of at most 90 degrees.
void ArcTo(Contour& c, Point centre, double rx, double ry, double from, double to) {
    // For example, 360 degrees gives 4 pieces of 90, and 100 degrees gives ceil(1.11) = 2 pieces
    // of 50. The small subtraction keeps an exact 90 at one piece despite rounding. When `to` is
    // less than `from`, the step is negative and the arc runs counter-clockwise.
    int pieces = std::max(1, static_cast<int>(std::ceil(std::abs(to - from) / 90.0 - 1e-9)));
    double step = (to - from) / pieces;
    // The handle length for a circular arc of the step's angle. For 90 degrees it is about 0.5523
    // of the radius.
    double k = 4.0 / 3.0 * std::tan(step * kDegrees / 4.0);
    for (int i = 0; i < pieces; ++i) {
        double a0 = (from + step * i) * kDegrees, a1 = (from + step * (i + 1)) * kDegrees;
        // The tangent of a clockwise-from-up angle is (cos, sin).
        Point p0 = {centre.x + rx * std::sin(a0), centre.y - ry * std::cos(a0)};
        Point p1 = {centre.x + rx * std::sin(a1), centre.y - ry * std::cos(a1)};
        // The derivative of (sin a, −cos a) is (cos a, sin a). Each handle therefore lies along
        // the tangent, scaled per axis by rx and ry.
        c.controls.push_back({p0.x + k * rx * std::cos(a0), p0.y + k * ry * std::sin(a0)});
        c.controls.push_back({p1.x - k * rx * std::cos(a1), p1.y - k * ry * std::sin(a1)});
        c.controls.push_back(p1);
    }
}

// Reads one path text left to right and keeps a reference to it, so the text must outlive the
// reader. pos_ is the read position and is also used in error messages.
class PathReader {
  public:
    explicit PathReader(const std::string& text) : text_(text) {}

    Path Read() {
        char command = 0;
        Point current, lastControl;
        char lastKind = 0;  // 'C' or 'Q' when lastControl can be reflected
        // Points into path_.contours. It is re-pointed after each push_back, because the vector
        // may reallocate.
        Contour* open = nullptr;
        for (;;) {
            SkipSeparators();
            if (pos_ >= text_.size()) break;
            char ch = text_[pos_];
            // A number where a letter could stand repeats the previous command, as in SVG. Z
            // cannot repeat, because it takes no numbers.
            if (std::isalpha(static_cast<unsigned char>(ch))) {
                command = ch;
                ++pos_;
            } else if (command == 0) {
                Fail("a path must start with a command letter");
            } else if (command == 'Z' || command == 'z') {
                Fail("Z takes no numbers");
            }
            const bool relative = std::islower(static_cast<unsigned char>(command));
            // Relative commands offset each point read by the current point taken at the start of
            // this segment.
            const Point base = relative ? current : Point{};
            auto point = [&] {
                double x = Number(), y = Number();
                return Point{base.x + x, base.y + y};
            };
            auto needContour = [&] {
                if (!open) Fail(std::string("'") + command + "' before the first M");
            };
            // The first control point of a curve: read, or for the smooth
            // form (S, T) the last one mirrored through the current point
            // when the curve before was of the same kind, else the point itself.
            auto firstControl = [&](char smooth, char sameKind) {
                // C and Q read their first control point from the text.
                if (std::toupper(static_cast<unsigned char>(command)) != smooth) return point();
                if (lastKind != sameKind) return current;
                return Point{2 * current.x - lastControl.x, 2 * current.y - lastControl.y};
            };
            char kind = 0;
            switch (std::toupper(static_cast<unsigned char>(command))) {
                case 'M': {
                    current = point();
                    path_.contours.push_back(Contour{current, {}, false});
                    open = &path_.contours.back();
                    // Further pairs after a move are lines.
                    command = relative ? 'l' : 'L';
                    break;
                }
                case 'L': {
                    needContour();
                    Point p = point();
                    LineTo(*open, current, p);
                    current = p;
                    break;
                }
                case 'H': {
                    needContour();
                    Point p{(relative ? current.x : 0.0) + Number(), current.y};
                    LineTo(*open, current, p);
                    current = p;
                    break;
                }
                case 'V': {
                    needContour();
                    Point p{current.x, (relative ? current.y : 0.0) + Number()};
                    LineTo(*open, current, p);
                    current = p;
                    break;
                }
                case 'C':
                case 'S': {
                    needContour();
                    Point c1 = firstControl('S', 'C');
                    Point c2 = point(), p = point();
                    open->controls.insert(open->controls.end(), {c1, c2, p});
                    lastControl = c2;
                    kind = 'C';
                    current = p;
                    break;
                }
                case 'Q':
                case 'T': {
                    needContour();
                    Point q = firstControl('T', 'Q');
                    Point p = point();
                    // The cubic with the same curve as the quadratic.
                    open->controls.insert(open->controls.end(),
                                          {Lerp(current, q, 2.0 / 3.0), Lerp(p, q, 2.0 / 3.0), p});
                    lastControl = q;
                    kind = 'Q';
                    current = p;
                    break;
                }
                case 'Z': {
                    needContour();
                    // An exact comparison. A line is added only if the contour does not already
                    // end at its start.
                    if (End(*open).x != open->start.x || End(*open).y != open->start.y)
                        LineTo(*open, End(*open), open->start);
                    open->closed = true;
                    current = open->start;
                    // Drawing on after Z starts a new subpath at the same point.
                    path_.contours.push_back(Contour{current, {}, false});
                    open = &path_.contours.back();
                    break;
                }
                default:
                    Fail(std::string("unknown command '") + command + "'");
            }
            // Only C/S and Q/T leave a kind behind. For example, an S after an L takes the current
            // point as its first control.
            lastKind = kind;
        }
        // Drop the empty subpaths that a Z or a lone M leaves.
        std::erase_if(path_.contours, [](const Contour& c) { return c.controls.empty(); });
        if (path_.contours.empty()) Fail("draws nothing");
        return std::move(path_);
    }

  private:
    [[noreturn]] void Fail(const std::string& why) const {
        // One-based position, so that the first character reads as 1.
        throw ContentError("path at character " + std::to_string(pos_ + 1) + ": " + why);
    }

    void SkipSeparators() {
        while (pos_ < text_.size() &&
               (std::isspace(static_cast<unsigned char>(text_[pos_])) || text_[pos_] == ','))
            ++pos_;
    }

    double Number() {
        SkipSeparators();
        const char* first = text_.data() + pos_;
        const char* last = text_.data() + text_.size();
        // std::from_chars rejects a leading '+', so it is skipped here. Infinity and NaN are
        // rejected by the check below.
        if (first < last && *first == '+') ++first;
        double v = 0.0;
        auto [end, ec] = std::from_chars(first, last, v);
        if (ec != std::errc() || !std::isfinite(v)) Fail("a number is missing");
        pos_ = static_cast<size_t>(end - text_.data());
        return v;
    }

    const std::string& text_;
    size_t pos_ = 0;
    Path path_;
};

}  // namespace

// Reading a..f as x' = a·x + c·y + e and y' = b·x + d·y + f, the result applies this transform
// first and then n.
Affine Affine::Then(const Affine& n) const {
    return {n.a * a + n.c * b, n.b * a + n.d * b,       n.a * c + n.c * d,
            n.b * c + n.d * d, n.a * e + n.c * f + n.e, n.b * e + n.d * f + n.f};
}

// x' = c·x − s·y and y' = s·x + c·y. In y-down picture coordinates, positive degrees turn
// clockwise.
Affine Affine::Rotate(double degrees) {
    double s = std::sin(degrees * kDegrees), c = std::cos(degrees * kDegrees);
    return {c, s, -s, c, 0, 0};
}

// Contours stay separate, so overlapping and nested ones are filled by the fill rule rather than
// being merged.
void Path::Append(const Path& other) {
    contours.insert(contours.end(), other.contours.begin(), other.contours.end());
}

// Transforming the control points is enough, because Bézier curves keep their shape under affine
// maps.
Path Path::Transformed(const Affine& t) const {
    Path out = *this;
    for (Contour& c : out.contours) {
        c.start = t.Apply(c.start);
        for (Point& p : c.controls) p = t.Apply(p);
    }
    return out;
}

Path ParsePath(const std::string& text) {
    return PathReader(text).Read();
}

// Starts at the top and runs four 90-degree arcs clockwise back to it.
Path Ellipse(Point centre, double rx, double ry) {
    Contour c{OnCircle(centre, rx, ry, 0.0), {}, true};
    ArcTo(c, centre, rx, ry, 0.0, 360.0);
    return Path{{c}};
}

Path RoundedRect(double x, double y, double w, double h, double radius) {
    // The radius is clamped to half the shorter side. With radius 0, no corner arcs are added and
    // the corners stay square.
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2.0);
    Contour c{{x + radius, y}, {}, true};
    auto corner = [&](double cx, double cy, double from) {
        if (radius > 0.0) ArcTo(c, {cx, cy}, radius, radius, from, from + 90.0);
    };
    // The edges and corners go clockwise: top, top-right, right, bottom-right, bottom,
    // bottom-left, left, top-left.
    LineTo(c, End(c), {x + w - radius, y});
    corner(x + w - radius, y + radius, 0.0);
    LineTo(c, End(c), {x + w, y + h - radius});
    corner(x + w - radius, y + h - radius, 90.0);
    LineTo(c, End(c), {x + radius, y + h});
    corner(x + radius, y + h - radius, 180.0);
    LineTo(c, End(c), {x, y + radius});
    corner(x + radius, y + radius, 270.0);
    return Path{{c}};
}

Path Star(Point centre, int points, double outer, double inner) {
    Contour c{OnCircle(centre, outer, outer, 0.0), {}, true};
    for (int i = 0; i < points; ++i) {
        double tip = 360.0 * i / points;
        // Inner points sit halfway between tips. With points = 5 they fall at 36, 108 and so on,
        // and the last outer point lands at 360, back on the start.
        LineTo(c, End(c), OnCircle(centre, inner, inner, tip + 180.0 / points));
        LineTo(c, End(c), OnCircle(centre, outer, outer, tip + 360.0 / points));
    }
    return Path{{c}};
}

Path Polygon(const std::vector<Point>& points) {
    if (points.empty()) return Path{};
    Contour c{points.front(), {}, true};
    for (size_t i = 1; i < points.size(); ++i) LineTo(c, points[i - 1], points[i]);
    // The closing line is added even when the last point equals the first.
    LineTo(c, points.back(), points.front());
    return Path{{c}};
}

Path Sector(Point centre, double inner, double outer, double from, double to) {
    // Swapping makes the span clockwise from the smaller angle.
    if (to < from) std::swap(from, to);
    if (to - from >= 360.0) {
        Path ring = Ellipse(centre, outer, outer);
        if (inner > 0.0) {
            // The hole runs the other way, so that it stays empty by the
            // nonzero rule.
            Contour hole{OnCircle(centre, inner, inner, 0.0), {}, true};
            // The hole runs from 360 down to 0, which is counter-clockwise.
            ArcTo(hole, centre, inner, inner, 360.0, 0.0);
            ring.contours.push_back(hole);
        }
        return ring;
    }
    Contour c{OnCircle(centre, outer, outer, from), {}, true};
    ArcTo(c, centre, outer, outer, from, to);
    // An annulus piece: outer arc, a line inward, the inner arc back, then a line out to the
    // start.
    if (inner > 0.0) {
        LineTo(c, End(c), OnCircle(centre, inner, inner, to));
        ArcTo(c, centre, inner, inner, to, from);
    } else {
        LineTo(c, End(c), centre);
    }
    LineTo(c, End(c), c.start);
    return Path{{c}};
}

std::vector<Polyline> Flatten(const Path& path, double tolerance) {
    std::vector<Polyline> out;
    for (const Contour& c : path.contours) {
        Polyline line;
        line.closed = c.closed;
        line.points.push_back(c.start);
        Point p0 = c.start;
        for (size_t i = 0; i + 2 < c.controls.size(); i += 3) {
            const Point p1 = c.controls[i], p2 = c.controls[i + 1], p3 = c.controls[i + 2];
            // The second differences bound how far the chords stray from the curve.
            double dx =
                std::max(std::abs(p0.x - 2 * p1.x + p2.x), std::abs(p1.x - 2 * p2.x + p3.x));
            double dy =
                std::max(std::abs(p0.y - 2 * p1.y + p2.y), std::abs(p1.y - 2 * p2.y + p3.y));
            double spread = std::hypot(dx, dy);
            // Segments per curve grow with the square root of spread over tolerance. For example,
            // spread 12 with tolerance 0.25 gives sqrt(36) = 6 chords, and the count is capped at
            // 1000.
            int n = std::clamp(static_cast<int>(std::ceil(std::sqrt(0.75 * spread / tolerance))), 1,
                               1000);
            // Evaluated directly in Bernstein form at t = k/n. t = 0 is skipped, because that
            // point is already in the line.
            for (int k = 1; k <= n; ++k) {
                double t = static_cast<double>(k) / n, u = 1.0 - t;
                double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
                line.points.push_back({b0 * p0.x + b1 * p1.x + b2 * p2.x + b3 * p3.x,
                                       b0 * p0.y + b1 * p1.y + b2 * p2.y + b3 * p3.y});
            }
            p0 = p3;
        }
        out.push_back(std::move(line));
    }
    return out;
}

}  // namespace korv::contentgen
