// One program per serial port: the lock a running program holds on its installation, and what the
// installer is told when the installation or a port is already in use by another program.
#pragma once
#include "lingue/ClsLingue.h"
#include <QString>

namespace OneProgram {

// Takes the lock of the installation under `radice` for the rest of this process's life (a process
// that holds it already keeps it; another installation's lock is given up). False only when another
// running program holds it: an installation that cannot be locked (a folder that cannot be opened)
// does not stop the program. The lock ends with the process, a crash included.
bool BloccaInstallazione(const QString& radice);

// The start-up box of a second program on an installation in use.
QString TestoGiaInEsecuzione(const QString& radice);
// The port search's note on a port another program holds: `porta` as the installer knows it (COM 3,
// USB), `dispositivo` the device behind it.
QString TestoPortaInUso(const QString& porta, const QString& dispositivo);

// The section of these texts.
SezioneLetta SezioneMessaggi();

}  // namespace OneProgram
