// The unit-information page: the method the main window uses.
#pragma once
#include "startup/ModGlobFunct.h"
#include <QWidget>

class QLabel;

class FrmAbout : public QWidget {
    Q_OBJECT
public:
    explicit FrmAbout(QWidget* parent = nullptr);

    // The unit's identification (block 0's reply) and the firmware image's.
    void VisualizzaDatiCentralina(const ByteString& Firmware, const ByteString& FirmwareFile);

private:
    QLabel* titolo_ = nullptr;
    QLabel* versioni_ = nullptr;
};
