// A push button whose caption wraps at blanks onto more lines, as the command buttons of the original
// windows do, so that a long caption on a small square button stays whole. Checkable, it is the check box
// drawn as a toggle button.
#pragma once
#include <QPushButton>

class WrapButton : public QPushButton {
    Q_OBJECT
public:
    explicit WrapButton(QWidget* parent = nullptr);

    // The box the caption is drawn in, in the button's pixels.
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};
