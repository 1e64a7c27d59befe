// A drawn shape as the windows use it for frames, cells, LEDs and cursors: rectangle, square, oval,
// circle or rounded forms, with an optional interior colour, fill and border; it never takes the mouse.
#pragma once
#include <QWidget>
#include <cstdint>

class Shape : public QWidget {
    Q_OBJECT
public:
    enum Kind { Rectangle = 0, Square = 1, Oval = 2, Circle = 3, RoundedRectangle = 4, RoundedSquare = 5 };

    explicit Shape(QWidget* parent = nullptr, Kind kind = Rectangle);

    Kind kind() const { return kind_; }
    void setKind(Kind k);

    // Interior: transparent (0) or opaque (1) in BackColor.
    int backStyle() const { return backStyle_; }
    void setBackStyle(int style);
    uint32_t backColor() const { return backColor_; }
    void setBackColor(uint32_t colour);

    // Fill drawn over the interior: solid (0) in FillColor, or transparent (1).
    int fillStyle() const { return fillStyle_; }
    void setFillStyle(int style);
    uint32_t fillColor() const { return fillColor_; }
    void setFillColor(uint32_t colour);

    // Outline: none (0) or solid (1), its colour and its width in pixels, drawn inside the box.
    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);
    uint32_t borderColor() const { return borderColor_; }
    void setBorderColor(uint32_t colour);
    int borderWidth() const { return borderWidth_; }
    void setBorderWidth(int pixels);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Kind kind_;
    int backStyle_ = 0;
    uint32_t backColor_ = 0xFFFFFF;
    int fillStyle_ = 1;
    uint32_t fillColor_ = 0;
    int borderStyle_ = 1;
    uint32_t borderColor_ = 0;
    int borderWidth_ = 1;
};
