// The unit-information page: report, exit button and the hidden production-data panel.
#include "pages/diagnostics/FrmAbout.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/diagnostics/AboutLogic.h"
#include "pages/service/RecoveryMessages.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include "ui/WaitCursor.h"
#include <QFocusEvent>
#include <QKeyEvent>

namespace {

constexpr uint32_t ColoreModifica = 0xFFFF;   // yellow

// Designed size of the production-data panel, twips.
constexpr int LarghezzaPannello = 3900;
constexpr int AltezzaRiga = 360;
constexpr int AltezzaPannello = 8 * AltezzaRiga + 450;

const char* const DidascaliePannello[8] = {"### S/N Lotto", "### Lotto",           "### Week",
                                           "### Year",      "### Client",          "### SL",
                                           "### Num_Cilinder", "### ConfigHw"};

}  // namespace

FrmAbout::FrmAbout(QWidget* parent) : QWidget(parent) {
    // The page is laid over the tab strip and the service page together: its own background hides them
    // in its margins, where the tab captions would otherwise show through.
    setAutoFillBackground(true);
    Contorno = new Shape(this);
    RtbAbout = new RichTextBox(this);
    // One tab stop past the longest label of the report.
    RtbAbout->setTabStopDistance(geom::px(4800));
    CmdExitfromAbout = new QPushButton(QStringLiteral("### Exit"), this);
    Frame1 = new QGroupBox(QStringLiteral("### info"), this);
    for (int k = 0; k < 8; ++k) {
        Label1[k] = new QLabel(QString::fromLatin1(DidascaliePannello[k]), Frame1);
        Text1[k] = new QLineEdit(Frame1);
        Text1[k]->setObjectName(QStringLiteral("Text1_%1").arg(k));
        Text1[k]->installEventFilter(this);
        geom::place(Label1[k], 120, 300 + k * AltezzaRiga, 1950, AltezzaRiga - 45);
        geom::place(Text1[k], 2130, 300 + k * AltezzaRiga, 1650, AltezzaRiga - 45);
        connect(Text1[k], &QLineEdit::textChanged, this, [this, k] { Text1_Change(k); });
    }
    Frame1->hide();
    ui::countAsServicePanel(Frame1);
    RtbAbout->installEventFilter(this);
    CmdExitfromAbout->installEventFilter(this);
    // It lies over the service page's button that brought it up, which would keep the keyboard.
    ui::takeKeyboardWhenShown(this);
    connect(CmdExitfromAbout, &QPushButton::clicked, this, &FrmAbout::CmdExitfromAbout_Click);
    ModMain::ImpostaFontForm(this);
}

void FrmAbout::VisualizzaDatiCentralina(const ByteString& Firmware, const ByteString& FirmwareFile) {
    InAggiornamento = true;
    RtbAbout->hide();
    RtbAbout->LoadFile(ModMain::PathAbout);

    const std::vector<int32_t> produzione = BloccoProduzione < static_cast<int>(ModBlck::Blocchi.size())
                                                ? ModBlck::Blocchi[BloccoProduzione].Val
                                                : std::vector<int32_t>{};
    QStringList voci;
    for (int n = 0; n <= Lingue.UboundVoci(); ++n) voci << Lingue.Voce(n);
    diagnostics::DocumentoReport doc;
    doc.Trova = [this](const QString& t, int da) { return RtbAbout->Find(t, da); };
    doc.Sostituisci = [this](int inizio, int lunghezza, const QString& t) {
        RtbAbout->setSelStart(inizio);
        RtbAbout->setSelLength(lunghezza);
        RtbAbout->setSelText(t);
    };
    auto valori = diagnostics::ValoriSegnaposto(produzione, Firmware, FirmwareFile);
    // No unit has answered yet (one waiting in its loader answers nothing): the block table holds no unit's
    // production data or firmware, only what the program starts with.
    if (Firmware.empty()) {
        for (int i = 0; i < 8; ++i)
            if (valori[size_t(i)]) valori[size_t(i)] = QStringLiteral("---");
        valori[9] = Recupero::Messaggio(Recupero::Testo::NonCollegata);
    }
    diagnostics::CompilaReport(doc, valori, voci, Lingue.IndiceSezione(QStringLiteral("[ABOUT]")));
    RtbAbout->setSelStart(0);

    for (int i = 0; i < 8; ++i) {
        Text1[i]->setText(i < static_cast<int>(produzione.size()) ? QString::number(produzione[i]) : QString());
        ColoraBox(i, false);
    }
    RtbAbout->show();
    InAggiornamento = false;
}

void FrmAbout::CmdExitfromAbout_Click() {
    // The service page is a sibling window; bring it up by its class without depending on it.
    if (parentWidget())
        for (QWidget* w : parentWidget()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (QLatin1String(w->metaObject()->className()) == QLatin1String("FrmFirmware")) w->raise();
    hide();
}

// ---------------------------------------------------------------- hidden panel

// The chord shows the panel when it is hidden and hides it when it is shown, whatever the injector page's
// panel does; any other key with the chord's three modifiers hides it.
void FrmAbout::Form_KeyUp(int keyCode, int shift) {
    const ui::PanelKey tasto = ui::panelKeyOf(keyCode, shift);
    if (tasto != ui::PanelKey::None) {
        const bool mostra = tasto == ui::PanelKey::Chord && Frame1->isHidden();
        if (!mostra) ui::keyboardToPageBeforeHiding(Frame1, this);
        Frame1->setVisible(mostra);
        if (mostra) Frame1->raise();
    }
    ModMain::GestisciTasto(static_cast<int16_t>(keyCode));
}

void FrmAbout::Text1_GotFocus(int index) {
    TestoPrecedente = Text1[index]->text();
    RicordaValido(index);
}

// The text before the key acts, unless a key still down has already typed something the box refuses.
void FrmAbout::Text1_KeyDown(int index) {
    if (diagnostics::TestoDigitabile(Text1[index]->text())) RicordaValido(index);
}

void FrmAbout::RicordaValido(int index) {
    const QLineEdit* box = Text1[index];
    TestoValido = box->text();
    cursoreValido_ = {box->cursorPosition(), box->selectionStart(), static_cast<int>(box->selectedText().size())};
}

void FrmAbout::Text1_Change(int index) {
    if (!InAggiornamento) ColoraBox(index, true);
}

void FrmAbout::Text1_KeyUp(int index, int keyCode) {
    QLineEdit* box = Text1[index];
    if (keyCode != flexkey::Return) {
        if (diagnostics::TestoDigitabile(box->text())) {
            RicordaValido(index);
        } else {
            box->setText(TestoValido);
            const Cursore& c = cursoreValido_;
            if (c.inizio < 0) box->setCursorPosition(c.posizione);
            else if (c.posizione == c.inizio) box->setSelection(c.inizio + c.lunghezza, -c.lunghezza);
            else box->setSelection(c.inizio, c.lunghezza);
        }
        return;
    }
    if (BloccoProduzione >= static_cast<int>(ModBlck::Blocchi.size())) return;
    const Blocco& blocco5 = ModBlck::Blocchi[BloccoProduzione];
    const diagnostics::Conferma c = diagnostics::ValutaConferma(blocco5, index, box->text());
    using Esito = diagnostics::Conferma::Esito;
    // Nothing is written: the box shows the unit's value again.
    auto rimetti = [&] {
        const bool prima = InAggiornamento;
        InAggiornamento = true;
        box->setText(index < static_cast<int>(blocco5.Val.size()) ? QString::number(blocco5.Val[size_t(index)])
                                                                   : QString());
        InAggiornamento = prima;
        ColoraBox(index, false);
        TestoPrecedente = TestoValido = box->text();
    };
    if (c.esito == Esito::Scrivi) {
        if (const auto trama = diagnostics::TramaScritturaBlocco5(blocco5, index, c.valore)) {
            // A frame already waiting for its write is not replaced by one built from a block table that does
            // not hold that first edit yet: the request slot refuses the second edit, puts the box back and
            // says why (as it does when working offline).
            if (ModMain::PostChange(RicScriviBlocco5, [&] { ModBlck::TramaBlocco5 = *trama; }, rimetti)) {
                ColoraBox(index, false);
                TestoPrecedente = TestoValido = box->text();
            }
            return;
        }
    }
    rimetti();
    if (c.esito == Esito::Rifiutato)
        prompt::show(diagnostics::MessaggioFuoriIntervallo(Label1[index]->text().remove(QStringLiteral("### ")),
                                                           c.intervallo),
                     prompt::Buttons::Ok, prompt::Icon::Warning, prompt::applicationTitle());
}

void FrmAbout::Text1_LostFocus(int index) {
    if (TestoValido != TestoPrecedente || BoxInModifica(index)) {
        const bool prima = InAggiornamento;
        InAggiornamento = true;
        Text1[index]->setText(TestoPrecedente);
        InAggiornamento = prima;
        ColoraBox(index, false);
    }
}

bool FrmAbout::BoxInModifica(int index) const { return Text1[index]->property("InModifica").toBool(); }

void FrmAbout::ColoraBox(int index, bool inModifica) {
    QLineEdit* box = Text1[index];
    if (BoxInModifica(index) == inModifica && box->property("InModifica").isValid()) return;
    box->setProperty("InModifica", inModifica);
    QPalette p = box->palette();
    if (inModifica) {
        p.setColor(QPalette::Base, geom::colour(ColoreModifica));
        p.setColor(QPalette::Text, Qt::black);
    } else {
        p = QPalette();
    }
    box->setPalette(p);
}

bool FrmAbout::eventFilter(QObject* watched, QEvent* event) {
    // The page sees its controls' keys before them, also those a control keeps for itself (a box keeps
    // its key releases): the gate counts a release passed on from a control to the page once. A key of
    // the chord goes no further, so that a box types nothing of it.
    if (event->type() == QEvent::KeyPress) {
        const auto* e = static_cast<QKeyEvent*>(event);
        tastiPagina_.pressed(*e);
        if (ui::isPanelKeyPress(*e)) return true;
    }
    if (event->type() == QEvent::KeyRelease) TastoRilasciato(*static_cast<QKeyEvent*>(event));
    for (int k = 0; k < 8; ++k) {
        if (watched != Text1[k]) continue;
        switch (event->type()) {
        case QEvent::FocusIn: Text1_GotFocus(k); break;
        case QEvent::FocusOut: Text1_LostFocus(k); break;
        case QEvent::KeyPress:
            rilasciTesti_.pressed(*static_cast<QKeyEvent*>(event));
            Text1_KeyDown(k);
            break;
        case QEvent::KeyRelease: {
            auto* e = static_cast<QKeyEvent*>(event);
            if (rilasciTesti_.realRelease(*e)) Text1_KeyUp(k, FlexGrid::keyCodeOf(e->key()));
            break;
        }
        default: break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FrmAbout::keyPressEvent(QKeyEvent* e) {
    tastiPagina_.pressed(*e);
    QWidget::keyPressEvent(e);
}

void FrmAbout::keyReleaseEvent(QKeyEvent* e) { TastoRilasciato(*e); }

void FrmAbout::TastoRilasciato(const QKeyEvent& e) {
    if (const auto r = tastiPagina_.released(e)) Form_KeyUp(r->keyCode, r->shift);
}

// ---------------------------------------------------------------- layout

void FrmAbout::resizeEvent(QResizeEvent*) { Form_Resize(); }

void FrmAbout::Form_Resize() {
    WaitCursor attesa;
    const int w = geom::widthTw(this), h = geom::heightTw(this);
    geom::place(Contorno, 0, 0, w, h);
    const int altezzaTasto = 450;
    const int larghezzaReport = std::max(w - 300, 300);
    const int altezzaReport = std::max(h - 450 - altezzaTasto, 300);
    geom::place(RtbAbout, 150, 150, larghezzaReport, altezzaReport);
    geom::place(CmdExitfromAbout, 150 + larghezzaReport - larghezzaReport / 3, 150 + altezzaReport + 150,
                larghezzaReport / 3, altezzaTasto);
    geom::place(Frame1, 150 + larghezzaReport - 150 - LarghezzaPannello, 150 + altezzaReport - 150 - AltezzaPannello,
                LarghezzaPannello, AltezzaPannello);
    QFont f = CmdExitfromAbout->font();
    f.setPointSizeF(ui::ResizeMyFont(CmdExitfromAbout, CmdExitfromAbout->text()));
    CmdExitfromAbout->setFont(f);
}
