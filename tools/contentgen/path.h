// Vector outlines: parsed from a small SVG-like notation or made by the
// generators below, placed by an affine transform, and flattened into
// polygons for the rasteriser (raster.h).
//
// Path notation: commands M L H V C S Q T Z, each upper case with absolute
// and lower case with relative coordinates, numbers separated by blanks or
// commas; a command letter may be left out for a repeat of the previous one
// (after M, further pairs are lines), as in SVG.
#pragma once

#include <string>
#include <vector>

namespace korv::contentgen {

struct Point {
    double x = 0.0, y = 0.0;
};

// x' = a x + c y + e, y' = b x + d y + f
struct Affine {
    double a = 1, b = 0, c = 0, d = 1, e = 0, f = 0;

    Point Apply(Point p) const { return {a * p.x + c * p.y + e, b * p.x + d * p.y + f}; }
    // This transform followed by `next`.
    Affine Then(const Affine& next) const;
    static Affine Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
    static Affine Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }
    static Affine Rotate(double degrees);
};

// One subpath: a start point and cubic segments (lines are cubics whose
// control points lie on them, which keeps the transforms uniform).
struct Contour {
    Point start;
    std::vector<Point> controls;  // three per segment: c1, c2, end
    bool closed = false;
};

struct Path {
    std::vector<Contour> contours;

    void Append(const Path& other);
    Path Transformed(const Affine& t) const;
};

// Throws ContentError naming what is wrong with the text.
Path ParsePath(const std::string& text);

Path Ellipse(Point centre, double rx, double ry);
Path RoundedRect(double x, double y, double w, double h, double radius);
// A regular star of `points` tips (a polygon when inner == outer), the first
// tip straight up.
Path Star(Point centre, int points, double outer, double inner);
// A closed polygon through the points.
Path Polygon(const std::vector<Point>& points);
// A ring sector between two radii and two angles (degrees, clockwise from
// straight up as on a clock face); a full ring when they span 360.
Path Sector(Point centre, double inner, double outer, double from, double to);

// Polygons whose segments deviate from the curves by at most `tolerance`.
struct Polyline {
    std::vector<Point> points;
    bool closed = false;
};
std::vector<Polyline> Flatten(const Path& path, double tolerance = 0.02);

}  // namespace korv::contentgen
