// The main window as the window tests build it over the fake link: its timers stopped (the test ticks
// it), the port search's pauses at zero, and no serial port found on the machine; and the folders of
// a test's own installation root.
#pragma once
#include "comm/MDIFrm.h"
#include "comm/PortPanel.h"
#include "pages/service/FrmFirmware.h"
#include "platform/Timer.h"
#include "startup/ModMain.h"
#include <QDir>
#include <QTemporaryDir>
#include <memory>

namespace fake {

// Makes the installation's folders under `root` and points every path at them, as start-up does.
inline bool RadiceDiProva(const QTemporaryDir& root) {
    if (!root.isValid()) return false;
    for (const char* d : {"bin", "lng", "Kest/ConfigLPG", "Kest/ConfigCNG", "Kest/Acquisizioni"})
        if (!QDir(root.path()).mkpath(QString::fromLatin1(d))) return false;
    ModMain::ImpostaPercorsi(root.path());
    ModMain::MaxPortaCom = 19;
    ModMain::PrimoAvvio = 1;
    return true;
}

inline std::unique_ptr<MDIFrm> FinestraDiProva() {
    auto mdi = std::make_unique<MDIFrm>();
    mdi->Timer1->stop();
    mdi->Timer2->stop();
    mdi->PausaTraTentativi_usec = 0;
    mdi->AttesaUnitaTrovata_usec = 0;
    mdi->AttesaLampeggio_usec = 0;
    mdi->frmFirmware->FrmCom->PortaEsiste = [](int32_t) { return false; };
    return mdi;
}

}  // namespace fake
