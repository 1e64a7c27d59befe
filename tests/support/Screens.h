// The main window's client area on the screens its pictures are taken for (a workshop laptop's 1024 x 768
// and a large 1920 x 1080): each screen less a taskbar, the window maximized in the room left.
#pragma once
#include "comm/MDIFrm.h"
#include <QRect>
#include <QSize>

namespace schermi {

constexpr int AltezzaTaskbar = 40;

inline QSize ClientMassimizzato(const QSize& schermo) {
    return QRect(QPoint(), schermo - QSize(0, AltezzaTaskbar)).marginsRemoved(MDIFrm::CorniceStimata()).size();
}

struct Schermo {
    const char* nome;   // the screen, as the pictures are named
    QSize client;
    QSize intero;       // the whole screen
};
inline const Schermo Schermi[] = {{"1024x768", ClientMassimizzato({1024, 768}), {1024, 768}},
                                  {"1920x1080", ClientMassimizzato({1920, 1080}), {1920, 1080}}};

}  // namespace schermi
