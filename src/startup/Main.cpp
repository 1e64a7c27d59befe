// The program's start-up: folders and paths, firmware image, communication process, dictionary,
// splash and first language choice, settings and scale files, then the main window.
#include "startup/ModMain.h"

#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/System.h"
#include "platform/UserPrompt.h"
#include "ui/MessageBoxes.h"

#include <QDialog>
#include <QEventLoop>

#if __has_include("comm/FrmLogo.h")
#include "comm/FrmLogo.h"
#define GASTOOL_HAS_SPLASH 1
#endif
#if __has_include("lingue/FrmLingua.h")
#include "lingue/FrmLingua.h"
#define GASTOOL_HAS_LANGUAGE_WINDOW 1
#endif
#if __has_include("comm/MDIFrm.h")
#include "comm/MDIFrm.h"
#define GASTOOL_HAS_MAIN_WINDOW 1
#endif

namespace ModMain {

namespace {

// Shows a dialog modally and waits until it has closed. Unlike QDialog::exec this also returns when
// the dialog closes itself while it is being shown (a splash whose timer fires during the show).
[[maybe_unused]] void runModal(QDialog& dialog) {
    QEventLoop loop;
    QObject::connect(&dialog, &QDialog::finished, &loop, &QEventLoop::quit);
    dialog.setWindowModality(Qt::ApplicationModal);
    dialog.show();
    if (dialog.isVisible()) loop.exec(QEventLoop::DialogExec);
}

}  // namespace

bool Main() {
    ui::installMessageBoxPresenter();

    SeparatoreDecimale = ModGlobFunct::LeggiInfoLocale(0, 14);
    // The program lives in root/bin: the root is the parent of the executable's folder.
    CartellaRadice = ModGlobFunct::CartellaSuperiore(platform::executableDir());
    MaxPortaCom = 19;
    IndirizzoIdFirmware = QStringLiteral("00FFC000");
    ImpostaPercorsi(CartellaRadice);

    IdFirmwareImmagine = CaricaImmagineFirmware(PathFirmware);

    // The dictionary does not exist yet: a failure to start the process is reported once it does.
    QString comError;
    const bool comStarted = ModPipe::AvviaProcessoCom(&comError);

    Lingue.SetPathDizionario(CartellaRadice + QStringLiteral("/lng/Dm3.diz"));
    Lingue.SetPathAttualeLingua(CartellaRadice + QStringLiteral("/lng/Dm3.con"));
    QString dictionaryError;
    if (!Lingue.LoadDizionario(&dictionaryError)) {
        prompt::show(QStringLiteral("The dictionary %1 cannot be read: %2")
                         .arg(Lingue.PathDizionario(), dictionaryError),
                     prompt::Buttons::Ok, prompt::Icon::Critical);
        return false;
    }
    prompt::setApplicationTitle(Lingue.VoceDizionario(Lingue.IdLingua(), 0));

    if (!comStarted) prompt::show(ModPipe::TestoAvvioFallito(comError), prompt::Buttons::Ok, prompt::Icon::Critical);

#ifdef GASTOOL_HAS_SPLASH
    {
        FrmLogo logo;
        logo.lblName->setText(Lingue.VoceDizionario(Lingue.IdLingua(), 0));
        runModal(logo);
    }
#endif

#ifdef GASTOOL_HAS_LANGUAGE_WINDOW
    if (Lingue.IdLingua() == -1) {
        FrmLingua chooser;
        runModal(chooser);
        prompt::setApplicationTitle(Lingue.VoceDizionario(Lingue.IdLingua(), 0));
    }
#endif

    ModBlck::CaricaSetCom(PathSetCom);
    CaricaFileRighe(PathConfigScale, RigheConfigScale);
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda(RigheConfigScale);
    LeggiCostantiFiltro(RigheConfigScale);

    PrimoAvvio = 1;

#ifdef GASTOOL_HAS_MAIN_WINDOW
    // The main window lives for the rest of the run and deletes itself when it closes.
    auto* main = new MDIFrm();
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->show();
    return true;
#else
    // Without the main window there is nothing to run: end cleanly.
    return false;
#endif
}

}  // namespace ModMain
