// Twips and colour numbers as the windows are laid out: 15 twips per pixel, colour = r + 256 g + 65536 b.
#pragma once
#include <QColor>
#include <QRect>
#include <QWidget>
#include <cstdint>

namespace geom {

constexpr int TwipsPerPixel = 15;

inline int px(double twips) { return static_cast<int>(twips / TwipsPerPixel + (twips >= 0 ? 0.5 : -0.5)); }
inline int twips(int pixels) { return pixels * TwipsPerPixel; }

// Places a widget with its left, top, width and height given in twips of its container.
inline void place(QWidget* w, double left, double top, double width, double height) {
    w->setGeometry(px(left), px(top), px(width), px(height));
}
inline int widthTw(const QWidget* w) { return twips(w->width()); }
inline int heightTw(const QWidget* w) { return twips(w->height()); }

inline QColor colour(uint32_t n) { return QColor(n & 0xFF, (n >> 8) & 0xFF, (n >> 16) & 0xFF); }
inline uint32_t number(const QColor& c) {
    return static_cast<uint32_t>(c.red()) | (static_cast<uint32_t>(c.green()) << 8) |
           (static_cast<uint32_t>(c.blue()) << 16);
}

constexpr uint32_t Red = 255;
constexpr uint32_t Green = 65280;
constexpr uint32_t Grey = 0xC0C0C0;

}  // namespace geom
