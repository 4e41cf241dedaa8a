#include "gfx/message_box.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "gfx/text_renderer.h"

namespace korv {

namespace {

// The look of a desktop dialog of the game's day: a dark caption bar, a
// light grey face, black text.
constexpr Color kFace{240, 240, 240};
constexpr Color kFrame{100, 100, 100};
constexpr Color kCaptionBar{0, 51, 153};
constexpr Color kButtonFace{225, 225, 225};
constexpr Color kButtonPressed{204, 228, 247};
constexpr Color kButtonBorder{0, 120, 215};
constexpr Color kCloseFace{200, 205, 215};

constexpr int kPoints = 9;       // the message and the caption
constexpr int kLineSpacing = 4;  // between the lines of the message
constexpr int kCaptionHeight = 22;
constexpr int kMargin = 16;  // around the icon and the text
constexpr int kIconSize = 32;
constexpr int kIconGap = 14;        // between the icon and the text
constexpr int kMaxTextWidth = 384;  // 32 Japanese characters
constexpr int kButtonWidth = 80, kButtonHeight = 24;
constexpr int kButtonMargin = 12;  // above and below the button
constexpr int kMinWidth = 220;
constexpr int kSubsamples = 4;  // a side, for the icons' edges

bool IsBlank(char32_t c) {
    return c == U' ' || c == U'\u3000';
}

// A line must not begin with these.
bool IsClosing(char32_t c) {
    return std::u32string_view(U"。、，．）」』】〕・ー？！)]},.:;!?").find(c) !=
           std::u32string_view::npos;
}

int Width(std::u32string_view s, int points) {
    return TextWidth(s, points);
}

// A line may end before p[at]: at a blank, after a slash, or beside a
// Japanese character, but never so that a closing mark starts the next line.
bool BreakAllowed(std::u32string_view p, size_t at) {
    const char32_t before = p[at - 1], after = p[at];
    if (IsClosing(after)) return false;
    return IsBlank(after) || IsBlank(before) || before == U'/' || !IsHalfWidth(before) ||
           !IsHalfWidth(after);
}

std::vector<std::u32string> WrapParagraph(std::u32string_view p, int points, int maxWidth) {
    std::vector<std::u32string> lines;
    size_t start = 0;
    while (start < p.size()) {
        // As many characters as fit, at least one.
        size_t end = start;
        for (int width = 0; end < p.size(); ++end) {
            width += Width(p.substr(end, 1), points);
            if (width > maxWidth && end > start) break;
        }
        if (end < p.size()) {
            size_t cut = end;
            while (cut > start + 1 && !BreakAllowed(p, cut)) --cut;
            // A word longer than a line is cut where the line is full.
            if (cut > start + 1 || BreakAllowed(p, cut)) end = cut;
        }
        std::u32string line(p.substr(start, end - start));
        while (!line.empty() && IsBlank(line.back())) line.pop_back();
        lines.push_back(std::move(line));
        start = end;
        while (start < p.size() && IsBlank(p[start])) ++start;
    }
    if (lines.empty()) lines.emplace_back();
    return lines;
}

Color Mix(Color a, Color b, int coverage, int of) {
    auto m = [&](uint8_t x, uint8_t y) {
        return static_cast<uint8_t>((x * (of - coverage) + y * coverage + of / 2) / of);
    };
    return Color{m(a.r, b.r), m(a.g, b.g), m(a.b, b.b)};
}

// Paints the pixels of a 32 by 32 square at (x0, y0) that the shape covers,
// with edges smoothed by counting subpixels. inside takes coordinates in
// pixels of the square.
void PaintShape(Surface& s, int x0, int y0, Color c,
                const std::function<bool(double, double)>& inside) {
    for (int y = 0; y < kIconSize; ++y)
        for (int x = 0; x < kIconSize; ++x) {
            int covered = 0;
            for (int sy = 0; sy < kSubsamples; ++sy)
                for (int sx = 0; sx < kSubsamples; ++sx)
                    covered += inside(x + (sx + 0.5) / kSubsamples, y + (sy + 0.5) / kSubsamples);
            if (covered == 0) continue;
            const int px = x0 + x, py = y0 + y;
            if (px < 0 || py < 0 || px >= s.width() || py >= s.height()) continue;
            s.Set(
                px, py,
                Mix(Color::FromPixel(s.At(px, py)), c, covered, kSubsamples * kSubsamples).Pixel());
        }
}

bool InCircle(double x, double y, double cx, double cy, double r) {
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
}

bool InRect(double x, double y, double x1, double y1, double x2, double y2) {
    return x >= x1 && x <= x2 && y >= y1 && y <= y2;
}

// Within halfWidth of the segment from (ax, ay) to (bx, by).
bool NearSegment(double x, double y, double ax, double ay, double bx, double by, double halfWidth) {
    const double dx = bx - ax, dy = by - ay;
    const double t = std::clamp(((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
    const double ex = ax + t * dx - x, ey = ay + t * dy - y;
    return ex * ex + ey * ey <= halfWidth * halfWidth;
}

bool InTriangle(double x, double y) {
    // Apex at the top middle, base along the bottom, corners a little rounded
    // off by keeping clear of the square's edges.
    const double ax = 16, ay = 1.5, bx = 1, by = 29.5, cx = 31, cy = 29.5;
    auto side = [&](double px, double py, double qx, double qy) {
        return (qx - px) * (y - py) - (qy - py) * (x - px);
    };
    const double d1 = side(ax, ay, bx, by), d2 = side(bx, by, cx, cy), d3 = side(cx, cy, ax, ay);
    return (d1 <= 0 && d2 <= 0 && d3 <= 0) || (d1 >= 0 && d2 >= 0 && d3 >= 0);
}

void DrawIcon(Surface& s, int x0, int y0, MessageIcon icon) {
    switch (icon) {
        case MessageIcon::None:
            return;
        case MessageIcon::Information:
            PaintShape(s, x0, y0, Color{28, 96, 200},
                       [](double x, double y) { return InCircle(x, y, 16, 16, 15); });
            PaintShape(s, x0, y0, kWhite, [](double x, double y) {
                return InCircle(x, y, 16, 9, 2.4) || InRect(x, y, 13.8, 13, 18.2, 25);
            });
            return;
        case MessageIcon::Exclamation:
            PaintShape(s, x0, y0, Color{120, 90, 0}, InTriangle);
            PaintShape(s, x0, y0, Color{255, 200, 0}, [](double x, double y) {
                // The same triangle, one pixel in: a dark rim around it.
                return InTriangle(x, y - 1.2) && InTriangle(x - 1, y) && InTriangle(x + 1, y) &&
                       y < 28.5;
            });
            PaintShape(s, x0, y0, kBlack, [](double x, double y) {
                return NearSegment(x, y, 16, 10, 16, 19.5, 1.8) || InCircle(x, y, 16, 24.5, 2);
            });
            return;
        case MessageIcon::Error:
            PaintShape(s, x0, y0, Color{208, 40, 28},
                       [](double x, double y) { return InCircle(x, y, 16, 16, 15); });
            PaintShape(s, x0, y0, kWhite, [](double x, double y) {
                return NearSegment(x, y, 10.5, 10.5, 21.5, 21.5, 1.9) ||
                       NearSegment(x, y, 21.5, 10.5, 10.5, 21.5, 1.9);
            });
            return;
    }
}

void DrawCloseBox(Surface& s, const BoxRect& r) {
    FillRect(s, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, kCloseFace);
    OutlineRect(s, r.x, r.y, r.x + r.w - 1, r.y + r.h - 1, kFrame);
    // The cross, drawn like the icons' on a square of its own.
    Surface cross(kIconSize, kIconSize, kCloseFace);
    const double cx = r.w / 2.0, cy = r.h / 2.0, arm = 3.5;
    PaintShape(cross, 0, 0, kBlack, [&](double x, double y) {
        return NearSegment(x, y, cx - arm, cy - arm, cx + arm, cy + arm, 0.9) ||
               NearSegment(x, y, cx + arm, cy - arm, cx - arm, cy + arm, 0.9);
    });
    CopyRect(cross, 1, 1, r.w - 2, r.h - 2, s, r.x + 1, r.y + 1);
}

}  // namespace

std::vector<std::u32string> WrapMessage(std::string_view message, int points, int maxWidth) {
    const std::u32string text = DecodeUtf8(message);
    std::vector<std::u32string> lines;
    size_t start = 0;
    for (;;) {
        size_t end = start;
        while (end < text.size() && text[end] != U'\r' && text[end] != U'\n') ++end;
        for (std::u32string& line :
             WrapParagraph(std::u32string_view(text).substr(start, end - start), points, maxWidth))
            lines.push_back(std::move(line));
        if (end >= text.size()) break;
        start =
            end + (text[end] == U'\r' && end + 1 < text.size() && text[end + 1] == U'\n' ? 2 : 1);
    }
    return lines;
}

MessageBoxPicture DrawMessageBox(TextRenderer& text, std::string_view caption,
                                 std::string_view message, MessageIcon icon, bool okPressed) {
    const std::vector<std::u32string> lines = WrapMessage(message, kPoints, kMaxTextWidth);
    const std::u32string title = DecodeUtf8(caption);
    const int lineHeight = LineHeight(kPoints) + kLineSpacing;
    int textWidth = 0;
    for (const std::u32string& line : lines) textWidth = std::max(textWidth, Width(line, kPoints));
    const int textHeight = static_cast<int>(lines.size()) * lineHeight - kLineSpacing;

    const bool hasIcon = icon != MessageIcon::None;
    const int textX = kMargin + (hasIcon ? kIconSize + kIconGap : 0);
    const int bodyTop = kCaptionHeight + kMargin;
    const int bodyHeight = std::max(textHeight, hasIcon ? kIconSize : 0);
    const int width = std::max({textX + textWidth + kMargin + 4,
                                Width(title, kPoints) + 2 * kCaptionHeight + 8, kMinWidth});
    const int buttonY = bodyTop + bodyHeight + kMargin + kButtonMargin - 4;
    const int height = buttonY + kButtonHeight + kButtonMargin;

    MessageBoxPicture box;
    box.image = Surface(width, height, kFace);
    Surface& s = box.image;
    OutlineRect(s, 0, 0, width - 1, height - 1, kFrame);

    // The caption bar, with the caption and the close box.
    FillRect(s, 1, 1, width - 2, kCaptionHeight, kCaptionBar);
    const int captionTextY = 1 + (kCaptionHeight - LineHeight(kPoints)) / 2;
    text.Draw(s, 8, captionTextY, kPoints, true, kWhite, title);
    box.closeButton = BoxRect{width - 1 - 4 - 18, 1 + 3, 18, kCaptionHeight - 6};
    DrawCloseBox(s, box.closeButton);
    box.captionBar = BoxRect{1, 1, box.closeButton.x - 1, kCaptionHeight};

    // The icon beside the first lines; a text shorter than the icon is
    // centred on it.
    if (hasIcon) DrawIcon(s, kMargin, bodyTop, icon);
    int y = bodyTop + (bodyHeight - textHeight) / 2;
    for (const std::u32string& line : lines) {
        text.Draw(s, textX, y, kPoints, false, kBlack, line);
        y += lineHeight;
    }

    box.okButton = BoxRect{(width - kButtonWidth) / 2, buttonY, kButtonWidth, kButtonHeight};
    const BoxRect& b = box.okButton;
    FillRect(s, b.x, b.y, b.x + b.w - 1, b.y + b.h - 1, okPressed ? kButtonPressed : kButtonFace);
    OutlineRect(s, b.x, b.y, b.x + b.w - 1, b.y + b.h - 1, kButtonBorder);
    // The default button's second, inner line.
    OutlineRect(s, b.x + 1, b.y + 1, b.x + b.w - 2, b.y + b.h - 2, kButtonBorder);
    const std::u32string ok = U"OK";
    const int shift = okPressed ? 1 : 0;
    text.Draw(s, b.x + (b.w - Width(ok, kPoints)) / 2 + shift,
              b.y + (b.h - LineHeight(kPoints)) / 2 + shift, kPoints, false, kBlack, ok);
    return box;
}

}  // namespace korv
