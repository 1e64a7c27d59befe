// The program's start-up: folders and paths, one program per installation, firmware image,
// communication process, dictionary, splash and first language choice, settings and scale files,
// then the main window.
#include "startup/ModMain.h"

#include "comm/OwnMessages.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/System.h"
#include "platform/UserPrompt.h"
#include "startup/OneProgram.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"

#include <QDialog>
#include <QEventLoop>
#include <algorithm>
#include <vector>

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

namespace {

// One file that start-up could not use, and what the program does about it.
struct FileInutilizzabile {
    ProblemaFile problema;
    Conseguenza conseguenza;
};

// Says, in one box, which installation files are missing or damaged and what the program does.
void SegnalaFileInutilizzabili(const std::vector<FileInutilizzabile>& file) {
    QStringList paragrafi;
    bool chiude = false;
    for (const FileInutilizzabile& f : file) {
        paragrafi << DescriviProblema(f.problema) + QStringLiteral(" ") + DescriviConseguenza(f.conseguenza);
        chiude = chiude || f.conseguenza == Conseguenza::Chiude;
    }
    if (paragrafi.isEmpty()) return;
    prompt::show(paragrafi.join(QStringLiteral("\n\n")), prompt::Buttons::Ok,
                 chiude ? prompt::Icon::Critical : prompt::Icon::Warning, Lingue.Voce(0));
}

}  // namespace

bool Avvio(const QString& radice) {
    SeparatoreDecimale = ModGlobFunct::LeggiInfoLocale(0, 14);
    MaxPortaCom = 19;
    IndirizzoIdFirmware = QStringLiteral("00FFC000");
    ImpostaPercorsi(radice);
    Lingue.SetPathDizionario(CartellaRadice + QStringLiteral("/lng/Dm3.diz"));
    Lingue.SetPathAttualeLingua(CartellaRadice + QStringLiteral("/lng/Dm3.con"));

    // A second program on the installation (a double click too many) would start a communication
    // program of its own beside the first one's: it says so, in the installer's language when it can,
    // and ends before it brings anything up.
    if (!OneProgram::BloccaInstallazione(CartellaRadice)) {
        Lingue.LoadDizionario();
        prompt::show(OneProgram::TestoGiaInEsecuzione(CartellaRadice), prompt::Buttons::Ok, prompt::Icon::Warning,
                     Lingue.VoceDizionario(Lingue.IdLingua(), 0));
        return false;
    }

    // Its problem is told once the dictionary can tell it.
    IdFirmwareImmagine = CaricaImmagineFirmware(PathFirmware);

    // The dictionary does not exist yet: a failure to start the process is reported once it does.
    QString comError;
    const bool comStarted = ModPipe::AvviaProcessoCom(&comError);

    // Without a dictionary every caption and message would be blank: the program cannot be used, and
    // says so in the only language it has left.
    QString dictionaryError;
    const bool dizionarioEsiste = ModGlobFunct::FileEsiste(Lingue.PathDizionario());
    if (!Lingue.LoadDizionario(&dictionaryError) || !dizionarioEsiste || Lingue.UboundLingue() < 0) {
        if (dizionarioEsiste && dictionaryError.isEmpty())
            dictionaryError = QStringLiteral("it holds no language (no \"###\" line)");
        prompt::show(MessaggioDizionarioInutilizzabile(Lingue.PathDizionario(), dictionaryError),
                     prompt::Buttons::Ok, prompt::Icon::Critical);
        return false;
    }
    // A file cut short loads without a fault but leaves captions blank with no word: named as well.
    if (const QString mancanti = TestiMancanti(Lingue, SezioniMessaggiProprie()); !mancanti.isEmpty()) {
        prompt::show(MessaggioDizionarioInutilizzabile(Lingue.PathDizionario(), mancanti, true), prompt::Buttons::Ok,
                     prompt::Icon::Critical);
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
    // From here on Qt's own buttons and dialogs speak the language chosen, too.
    ui::UsaTraduzioniQt(Lingue.IdLingua());

    std::vector<FileInutilizzabile> inutilizzabili;
    if (ProblemaFile p = ModBlck::CaricaSetCom(PathSetCom)) inutilizzabili.push_back({p, Conseguenza::Chiude});
    CaricaFileRighe(PathConfigScale, RigheConfigScale);
    const int32_t valoriIlleggibili = ModBlck::LeggiTipo_Inj_SensLevel_Lambda(RigheConfigScale);
    LeggiCostantiFiltro(RigheConfigScale);
    if (ProblemaFile p = ControllaFileScala(PathConfigScale, RigheConfigScale, valoriIlleggibili))
        inutilizzabili.push_back({p, Conseguenza::ProsegueSenzaListe});
    if (ProblemaImmagine) inutilizzabili.push_back({ProblemaImmagine, Conseguenza::ProsegueSenzaAggiornamento});
    SegnalaFileInutilizzabili(inutilizzabili);
    // Without the message definitions no unit can be reached: searching for one would only show
    // link failures that never name the file.
    if (std::any_of(inutilizzabili.begin(), inutilizzabili.end(),
                    [](const FileInutilizzabile& f) { return f.conseguenza == Conseguenza::Chiude; }))
        return false;

    PrimoAvvio = 1;
    return true;
}

bool Main() {
    ui::installMessageBoxPresenter();
    ui::installNoticePresenter();
    // The program lives in root/bin: the root is the parent of the executable's folder.
    if (!Avvio(ModGlobFunct::CartellaSuperiore(platform::executableDir()))) return false;

#ifdef GASTOOL_HAS_MAIN_WINDOW
    // The main window lives for the rest of the run and deletes itself when it closes.
    auto* main = new MDIFrm();
    main->setAttribute(Qt::WA_DeleteOnClose);
    // On a screen smaller than the window's designed size (a 1024 x 768 workshop laptop) the window
    // fills the room the taskbar leaves, frame and all, instead of running off its edges.
    main->MostraNelloSchermo();
    return true;
#else
    // Without the main window there is nothing to run: end cleanly.
    return false;
#endif
}

}  // namespace ModMain
