// A picture box that keeps what is drawn on it (persistent drawing) and draws boxes given in twips of
// its inside area, filled or outlined, with corners in either order; the background is a colour number.
#pragma once
#include <QImage>
#include <QWidget>
#include <cstdint>
#include <span>

class PictureBox : public QWidget {
    Q_OBJECT
public:
    explicit PictureBox(QWidget* parent = nullptr);

    uint32_t backColor() const { return backColor_; }
    void setBackColor(uint32_t colour);
    // 0 none, 1 a sunken border two pixels deep.
    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);

    // Clears the drawing to the background colour.
    void cls();
    // A box between two corners (twips, both corners included), filled and outlined in one colour,
    // or only its one-pixel outline.
    struct Box {
        double x1, y1, x2, y2;
        uint32_t colour;
        bool filled;
    };
    // Draws the boxes in their order, each over those before it.
    void drawBoxes(std::span<const Box> boxes);

    // The drawing as it stands (inside area only); tests read pixels from it.
    const QImage& image() const { return canvas_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    int border() const { return borderStyle_ != 0 ? 2 : 0; }
    QRect pixelBox(double x1, double y1, double x2, double y2) const;

    QImage canvas_;
    uint32_t backColor_ = 0xC0C0C0;
    int borderStyle_ = 1;
};
