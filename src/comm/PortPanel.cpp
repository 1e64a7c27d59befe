// The port panel of the service page (see PortPanel.h).
#include "comm/PortPanel.h"
#include "comm/PortChoice.h"
#include "platform/Ports.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/WaitCursor.h"
#include "link/ModPipe.h"
#include <QButtonGroup>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <algorithm>

// Offers USB and up to seven COM ports as radio buttons, plus a button that asks for a search of
// every port. Each button carries its port number in a "Tag" property, which links the listing,
// the selection and the click handling. A choice is first written to the port file, and only when
// that succeeds is ModMain::FlagCollegamentoPerso raised. Call ElencaPorteDisponibili before
// SettaPortaDiComunicazione, since the selection is matched against the tags the listing sets.
PortPanel::PortPanel(uint8_t& inAggiornamento, QWidget* parent)
    : QGroupBox(parent), inAggiornamento_(inAggiornamento) {
    gruppo_ = new QButtonGroup(this);
    for (int i = 0; i < 8; ++i) {
        OptCom[i] = new QRadioButton(this);
        gruppo_->addButton(OptCom[i], i);
        OptCom[i]->installEventFilter(this);
        // Chosen with the mouse only: a choice must always be written to PortCom.ini.
        OptCom[i]->setFocusPolicy(Qt::NoFocus);
        ImpostaTag(i, i == 0 ? 0 : -1);
        if (i > 0) OptCom[i]->hide();
    }
    OptCom[0]->setText(QStringLiteral("USB"));
    CmdSearchCom = new QPushButton(this);
    connect(CmdSearchCom, &QPushButton::clicked, this, [this] { CmdSearchCom_Click(); });
    PortaEsiste = [](int32_t n) { return ports::portExists(n); };
}

// Gives -1 for an index out of range or a tag that is not a number, a value no real port has.
int32_t PortPanel::Tag(int index) const {
    if (index < 0 || index >= 8) return -1;
    bool ok = false;
    const int32_t t = OptCom[index]->property("Tag").toString().toInt(&ok);
    return ok ? t : -1;
}

void PortPanel::ImpostaTag(int index, int32_t tag) { OptCom[index]->setProperty("Tag", QString::number(tag)); }

void PortPanel::ElencaPorteDisponibili() {
    QCoreApplication::processEvents();
    WaitCursor attesa;
    ImpostaTag(0, 0);
    // Tags are cleared before the ports are probed, so an option hidden below cannot keep the port
    // of an earlier listing and match a selection.
    for (int i = 1; i < 8; ++i) ImpostaTag(i, -1);
    const std::vector<int32_t> porte =
        PortChoice::ElencaPorte(PortaEsiste, ModPipe::RispostaStato, ModPipe::RispostaPorta, ModMain::MaxPortaCom);
    for (int i = 1; i < 8; ++i) {
        // Option 0 is USB, so option i shows port i - 1 of the list. Ports 1 and 3 fill options 1
        // and 2 and hide the rest; beyond seven ports, the highest are not shown.
        const size_t k = static_cast<size_t>(i - 1);
        if (k < porte.size()) {
            OptCom[i]->setText(PortChoice::CaptionCom(porte[k]));
            ImpostaTag(i, porte[k]);
            OptCom[i]->show();
        } else {
            OptCom[i]->hide();
        }
    }
}

void PortPanel::SettaPortaDiComunicazione(int32_t QualeCom) {
    // This is a reference to the owner's variable, so the owner can tell selections made here from
    // the user's. A negative port leaves the selection as it was.
    inAggiornamento_ = 1;
    if (QualeCom >= 0) {
        // Not exclusive for a moment, so that no option stays selected when none matches.
        gruppo_->setExclusive(false);
        for (int i = 0; i < 8; ++i) OptCom[i]->setChecked(Tag(i) == QualeCom);
        gruppo_->setExclusive(true);
    }
    inAggiornamento_ = 0;
}

bool PortPanel::ScriviScelta(const QString& riga, const char* procedura) {
    if (PortChoice::ScriviPortaSalvata(ModMain::PathPortCom, riga)) return true;
    // The choice could not be kept: say so, and do not reconnect as if it had been.
    ModGlobFunct::VisualizzaErrore(QString::fromLatin1(procedura) + QStringLiteral("_Err"),
                                   ModMain::PathPortCom + QStringLiteral("\r"), true);
    return false;
}

void PortPanel::CmdSearchCom_Click() {
    if (!ScriviScelta(PortChoice::RigaRicercaCompleta(), "CmdSearchCom_Click")) return;
    ModMain::FlagCollegamentoPerso = 1;
}

// The file is written before the option is checked, so after a failed write the old selection
// still stands. The option has to be checked here because the event filter swallows the press that
// would have done it.
void PortPanel::OptCom_MouseDown(int index) {
    if (index < 0 || index >= 8) return;
    const QString riga = index == 0 ? PortChoice::RigaUsb() : PortChoice::RigaCom(Tag(index));
    if (!ScriviScelta(riga, "OptCom_MouseDown")) return;
    OptCom[index]->setChecked(true);
    ModMain::FlagCollegamentoPerso = 1;
}

bool PortPanel::eventFilter(QObject* watched, QEvent* event) {
    // Any mouse button counts as a choice, and it takes effect on the press, not on the release.
    if (event->type() == QEvent::MouseButtonPress) {
        for (int i = 0; i < 8; ++i) {
            if (watched == OptCom[i]) {
                OptCom_MouseDown(i);
                return true;   // the choice is made here; the button's own click must not undo it
            }
        }
    }
    return QGroupBox::eventFilter(watched, event);
}

void PortPanel::resizeEvent(QResizeEvent* event) {
    QGroupBox::resizeEvent(event);
    // Two columns of four options, the search button across the bottom.
    const int w = width(), h = height();
    const int margine = 10, alto = fontMetrics().height() + 10;
    const int colonna = (w - 3 * margine) / 2;
    const int altezzaBottone = fontMetrics().height() + 14;
    // The row height is a quarter of the space left between the title and the search button, held
    // at 0 or more so that a very low panel gives no negative heights.
    const int spazio = std::clamp((h - alto - altezzaBottone - 2 * margine) / 4, 0, 2 * alto);
    for (int i = 0; i < 8; ++i) {
        // Options fill the left column first: option 5 lands in column 1, row 1. At a width of 230
        // the columns are 100 wide and start at 10 and 120.
        const int c = i / 4, r = i % 4;
        OptCom[i]->setGeometry(margine + c * (colonna + margine), alto + r * spazio, colonna, std::min(spazio, alto + 4));
    }
    CmdSearchCom->setGeometry(margine, h - altezzaBottone - margine, w - 2 * margine, altezzaBottone);
}
