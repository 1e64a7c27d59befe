// The main window's autotuning driver, run by its 50 ms tick while the state is StatoTaratura.
#include "comm/BlockWriters.h"
#include "comm/MDIFrm.h"
#include "startup/ModMain.h"

// The calibration sequence itself is not part of this build: a run that is asked for ends at once,
// leaving the screen, the link mode and the state as every run leaves them.
void MDIFrm::EseguiTaratura() {
    AbilitaNavigazione(true);
    BlockWriters::ImpostaModo(0);
    ModMain::StatoComunicazione = StatoConnesso;
}
