// The lambda value dialog: one operation and one value, checked against the operation's range.
#include "pages/lambda/FrmEnterValueLambda.h"
#include "lingue/ClsLingue.h"
#include "pages/lambda/LambdaLogic.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

// Asks for one operation and one value and hands the answer to the caller through the shared
// variables OperazioneSceltaLambda and ValoreSceltoLambda, which the constructor resets. The event
// filter and the dialog's own key handlers turn key releases into handler calls, with Enter as 13
// and Esc as 27. Confirming goes through VerificaValore, which applies the chosen option's range
// before the result is written and the dialog accepted. Esc and the close box write the cancelled
// result instead, and chiusoDalProgramma_ tells closeEvent which way the dialog is closing.
FrmEnterValueLambda::FrmEnterValueLambda(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("FrmEnterValueLambda"));
    setModal(true);
    TxtValue = new QLineEdit(this);
    TxtValue->setObjectName(QStringLiteral("TxtValue"));
    CmdRet = new QPushButton(this);
    CmdRet->setObjectName(QStringLiteral("CmdRet"));
    CmdRet->setAutoDefault(false);
    for (int i = 0; i < 3; ++i) {
        OptTipoOper[i] = new QRadioButton(this);
        OptTipoOper[i]->setObjectName(QStringLiteral("OptTipoOper%1").arg(i));
        OptTipoOper[i]->installEventFilter(this);
    }
    // Key preview: the dialog sees its controls' keys first.
    TxtValue->installEventFilter(this);
    CmdRet->installEventFilter(this);
    connect(CmdRet, &QPushButton::clicked, this, &FrmEnterValueLambda::CmdRet_Click);

    ModMain::ImpostaFontForm(this);
    resize(geom::px(3600), geom::px(2700));
    CmdRet->setText(Lingue.Voce(80));
    for (int i = 0; i < 3; ++i) OptTipoOper[i]->setText(Lingue.Voce(81 + i));
    Disponi();
    ValoreSceltoLambda = 0;
    TxtValue->setText(QStringLiteral("0"));
    TxtValue->selectAll();
    OperazioneSceltaLambda = lambda::OpAssoluta;
    OptTipoOper[2]->setChecked(true);
    TxtValue->setFocus();
}

// At 3600 by 2700 the formulas give w = 1500 and h = 412.5, so the text box and the button share
// the first row and the options start at 712.5, 1275 and 1837.5. The last row ends at 2250, which
// leaves a margin below.
void FrmEnterValueLambda::Disponi() {
    const double W = geom::widthTw(this), H = geom::heightTw(this);
    const double w = (W - 600) / 2, h = (H - 1050) / 4;
    geom::place(TxtValue, 150, 150, w, h);
    geom::place(CmdRet, 150 + w + 150, 150, w, h);
    for (int i = 0; i < 3; ++i) geom::place(OptTipoOper[i], 150, 150 + (i + 1) * (h + 150), W - 300, h);
    auto fit = [](QWidget* c, const QString& t) {
        QFont f = c->font();
        f.setPointSizeF(ui::ResizeMyFont(c, t));
        c->setFont(f);
    };
    fit(CmdRet, CmdRet->text());
    for (QRadioButton* o : OptTipoOper) fit(o, QStringLiteral("    ") + o->text());
}

void FrmEnterValueLambda::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    Disponi();
}

int FrmEnterValueLambda::OpzioneScelta() const {
    for (int i = 0; i < 3; ++i)
        if (OptTipoOper[i]->isChecked()) return i;
    return 2;
}

bool FrmEnterValueLambda::VerificaValore() {
    const lambda::EsitoValore e = lambda::VerificaValoreDialogo(TxtValue->text(), OpzioneScelta());
    if (e.Svuota) TxtValue->clear();
    if (!e.Valido) prompt::show(e.Messaggio, prompt::Buttons::Ok);
    return e.Valido;
}

void FrmEnterValueLambda::TxtValue_KeyUp(int keyCode) {
    if (TxtValue->text().isEmpty()) return;
    // setText() moves the cursor to the end, so its position is kept and put back. The separator
    // is swapped one character for one, so the old position still fits.
    const int s = TxtValue->cursorPosition();
    TxtValue->setText(lambda::CorreggiSeparatore(TxtValue->text(), ModMain::SeparatoreDecimale));
    TxtValue->setCursorPosition(s);
    // A refused value stops here after one message; CmdRet_Click checks again and would otherwise
    // show a second one.
    if (keyCode == 13 && VerificaValore()) {
        CmdRet->setFocus();
        CmdRet_Click();
    }
}

void FrmEnterValueLambda::CmdRet_Click() {
    if (VerificaValore()) {
        // Options count from 0 and operations from 1, because 0 means cancelled: option 1 (per
        // cent) with "2,5" gives operation 2 and value 2.5.
        OperazioneSceltaLambda = OpzioneScelta() + 1;
        ValoreSceltoLambda = lambda::LeggiNumero(TxtValue->text()).value_or(0);
        // Set before accept(), so that a close event raised by it keeps the result just written.
        chiusoDalProgramma_ = true;
        accept();
    } else {
        // The dialog stays open here, and the result reads as cancelled until a later value
        // passes.
        OperazioneSceltaLambda = lambda::OpAnnullata;
        ValoreSceltoLambda = 0;
    }
}

void FrmEnterValueLambda::Form_KeyUp(int keyCode) {
    if (keyCode != 27) return;
    OperazioneSceltaLambda = lambda::OpAnnullata;
    ValoreSceltoLambda = 0;
    chiusoDalProgramma_ = true;
    reject();
}

void FrmEnterValueLambda::closeEvent(QCloseEvent* e) {
    if (!chiusoDalProgramma_) {   // the close box or the window menu
        OperazioneSceltaLambda = lambda::OpAnnullata;
        ValoreSceltoLambda = 0;
    }
    QDialog::closeEvent(e);
}

bool FrmEnterValueLambda::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const auto* k = static_cast<QKeyEvent*>(event);
        rilasci_.pressed(*k);
        // Esc and Enter act on release, as the dialog's own handlers expect; the default button
        // and the dialog's own Esc handling must not act on the press.
        if (k->key() == Qt::Key_Escape || k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) return true;
    }
    if (event->type() == QEvent::KeyRelease) {
        const auto* k = static_cast<QKeyEvent*>(event);
        if (!rilasci_.realRelease(*k)) return true;
        const int code = k->key() == Qt::Key_Escape ? 27
                         : (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) ? 13 : k->key();
        if (code == 27) {
            Form_KeyUp(27);
            return true;
        }
        if (watched == TxtValue) TxtValue_KeyUp(code);
        else if (watched == CmdRet) CmdRet_Click();
    }
    return QDialog::eventFilter(watched, event);
}

// QDialog itself rejects on an Esc press and clicks a default button on an Enter press, so these
// keys stop here; Esc then acts in keyReleaseEvent.
void FrmEnterValueLambda::keyPressEvent(QKeyEvent* e) {
    rilasci_.pressed(*e);
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void FrmEnterValueLambda::keyReleaseEvent(QKeyEvent* e) {
    if (rilasci_.realRelease(*e) && e->key() == Qt::Key_Escape) Form_KeyUp(27);
    else QDialog::keyReleaseEvent(e);
}
