// A picture control: shows an image stretched to its box or at its own size (the box then follows the
// picture plus its border), with an optional single border drawn flat or sunken, and reports presses.
#pragma once
#include <QImage>
#include <QWidget>

class ImageBox : public QWidget {
    Q_OBJECT
public:
    explicit ImageBox(QWidget* parent = nullptr);

    const QImage& picture() const { return picture_; }
    void setPicture(const QImage& image);
    // Loads a picture file; false (and the picture unchanged) when it is missing or unreadable.
    bool loadPicture(const QString& path);

    bool stretch() const { return stretch_; }
    void setStretch(bool on);

    // 0 none, 1 single line.
    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);
    // 0 flat, 1 three-dimensional (sunken).
    int appearance() const { return appearance_; }
    void setAppearance(int look);

    // Border thickness on each side, in pixels, when a border is shown.
    static constexpr int BorderPixels = 2;

signals:
    void pressed(Qt::MouseButton button);
    void released(Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void fitToPicture();
    int border() const { return borderStyle_ != 0 ? BorderPixels : 0; }

    QImage picture_;
    bool stretch_ = false;
    int borderStyle_ = 0;
    int appearance_ = 1;
};
