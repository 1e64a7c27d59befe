// The main window as the window tests build it over the fake link: its timers stopped (the test ticks
// it), the port search's pauses at zero, and no serial port found on the machine.
#pragma once
#include "comm/MDIFrm.h"
#include "comm/PortPanel.h"
#include "pages/service/FrmFirmware.h"
#include "platform/Timer.h"
#include <memory>

namespace fake {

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
