// The fuel question: sets the default configuration file to load, or nothing when cancelled.
#include "comm/FrmSelezAlim.h"

#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int Margine = 240;
constexpr int LarghezzaPulsante = 1680;
constexpr int AltezzaPulsante = 495;
constexpr int Spazio = 120;
constexpr int AltezzaDomanda = 720;
// Fits three buttons, the two gaps between them and both margins: 480 + 5040 + 240 = 5760 twips.
// Change the number of buttons and this sum must follow.
constexpr int LarghezzaFinestra = 2 * Margine + 3 * LarghezzaPulsante + 2 * Spazio;
constexpr int AltoPulsanti = Margine + AltezzaDomanda + Spazio * 2;
}  // namespace

FrmSelezAlim::FrmSelezAlim(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);

    LblQuestion = new QLabel(this);
    LblQuestion->setObjectName(QStringLiteral("LblQuestion"));
    LblQuestion->setWordWrap(true);
    LblQuestion->setAlignment(Qt::AlignCenter);
    geom::place(LblQuestion, Margine, Margine, LarghezzaFinestra - 2 * Margine, AltezzaDomanda);

    CmdGpl = new QPushButton(this);
    CmdCng = new QPushButton(this);
    CmdAnnulla = new QPushButton(this);
    const QList<QPushButton*> pulsanti{CmdGpl, CmdCng, CmdAnnulla};
    const QStringList nomi{QStringLiteral("CmdGpl"), QStringLiteral("CmdCng"), QStringLiteral("CmdAnnulla")};
    for (int i = 0; i < pulsanti.size(); ++i) {
        pulsanti[i]->setObjectName(nomi[i]);
        // A dialog's push buttons are auto-default unless told otherwise, so Enter would press one
        // of them; with this off, Enter alone cannot choose a fuel.
        pulsanti[i]->setAutoDefault(false);
        // The left edges fall at 240, 2040 and 3840 twips; the last button ends at 5520, one
        // margin short of the window's 5760.
        geom::place(pulsanti[i], Margine + i * (LarghezzaPulsante + Spazio), AltoPulsanti, LarghezzaPulsante,
                    AltezzaPulsante);
    }
    setFixedSize(geom::px(LarghezzaFinestra), geom::px(AltoPulsanti + AltezzaPulsante + Margine));

    connect(CmdGpl, &QPushButton::clicked, this, &FrmSelezAlim::CmdGpl_Click);
    connect(CmdCng, &QPushButton::clicked, this, &FrmSelezAlim::CmdCng_Click);
    connect(CmdAnnulla, &QPushButton::clicked, this, &FrmSelezAlim::CmdAnnulla_Click);

    // Must come after the widgets are created, because it sets their texts through the pointers.
    Form_Load();
}

void FrmSelezAlim::Form_Load() {
    // Without a parent there is no main window to take the icon from, so the application's own is
    // used.
    const QWidget* principale = parentWidget() ? parentWidget()->window() : nullptr;
    setWindowIcon(principale ? principale->windowIcon() : QApplication::windowIcon());

    // The title is the caption of the service page's reset button; the other texts are shared with
    // the autotuning page's section.
    setWindowTitle(Lingue.VoceSezione(QStringLiteral("[FrmMisc]"), 6));
    const QString sezione = QStringLiteral("[Frm_AutoTuning]");
    CmdGpl->setText(Lingue.VoceSezione(sezione, 1));
    CmdCng->setText(Lingue.VoceSezione(sezione, 2));
    LblQuestion->setText(Lingue.VoceSezione(sezione, 10));
    CmdAnnulla->setText(Lingue.VoceSezione(sezione, 13));

    // Building the dialog already discards any earlier choice, so Cancel, Escape and the title
    // bar's close button all leave the path empty without clearing it themselves.
    ModMain::FileDaCaricare.clear();
    ModMain::ImpostaFontForm(this);
}

void FrmSelezAlim::CmdGpl_Click() {
    // Stored before accept(), which ends the dialog and notifies whoever waits for the answer.
    ModMain::FileDaCaricare = ModMain::PathXarGpl;
    accept();
}

void FrmSelezAlim::CmdCng_Click() {
    ModMain::FileDaCaricare = ModMain::PathXarCng;
    accept();
}

void FrmSelezAlim::CmdAnnulla_Click() { reject(); }
