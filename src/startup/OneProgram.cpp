// The installation's lock and the texts about a port or an installation in use (see OneProgram.h).
#include "startup/OneProgram.h"

#include "platform/FolderLock.h"
#include <QDir>
#include <iterator>
#include <memory>

namespace OneProgram {

namespace {

const QString Marcatore = QStringLiteral("[Msg_Porta]");
enum class Testo { GiaInEsecuzione = 0, PortaInUso = 1 };
const char* const TestiInglesi[] = {
    "The program is already open on this installation (%1). Use the window that is already open: two programs "
    "must not talk to the control unit at the same time.",
    "%1 (%2) is in use by another program. Close that program to use this port.",
};
QString testo(Testo t) {
    const int i = static_cast<int>(t);
    return Lingue.VoceSezioneOppure(Marcatore, i + 1, QString::fromUtf8(TestiInglesi[i]));
}

}  // namespace

bool BloccaInstallazione(const QString& radice) {
    static std::unique_ptr<platform::FolderLock> tenuto;
    // An empty root is the file system's own, as every path built on it says.
    const QString cartella = radice.isEmpty() ? QStringLiteral("/") : QDir(radice).absolutePath();
    if (tenuto && tenuto->folder() == cartella && tenuto->state() == platform::FolderLock::State::Held) return true;
    tenuto.reset();   // another installation's lock is given up before this one is taken
    tenuto = std::make_unique<platform::FolderLock>(cartella);
    return tenuto->state() != platform::FolderLock::State::HeldElsewhere;
}

QString TestoGiaInEsecuzione(const QString& radice) {
    return testo(Testo::GiaInEsecuzione).arg(QDir::toNativeSeparators(radice));
}

QString TestoPortaInUso(const QString& porta, const QString& dispositivo) {
    return testo(Testo::PortaInUso).arg(porta, dispositivo);
}

SezioneLetta SezioneMessaggi() { return {Marcatore, static_cast<int>(std::size(TestiInglesi))}; }

}  // namespace OneProgram
