// The map editor's value dialog.
#include "pages/maps/FrmEnterValue.h"
#include "lingue/ClsLingue.h"
#include "pages/maps/MapLogic.h"
#include "platform/UserPrompt.h"
#include "startup/ModGlobFunct.h"
#include "ui/FontFit.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {
QString Voce(int n) { return Lingue.VoceDizionario(Lingue.IdLingua(), n); }
}  // namespace

FrmEnterValue::FrmEnterValue(QWidget* parent) : QDialog(parent) {
    setModal(true);
    // Sizes on this form are in twips, and geom::px turns them into pixels.
    setFixedSize(geom::px(3435), geom::px(2745));
    TxtValue = new QLineEdit(this);
    CmdRet = new QPushButton(this);
    // QDialog would otherwise let Enter click this button on the key press. Here Enter confirms on
    // release, through the event filter.
    CmdRet->setAutoDefault(false);
    CmdRet->setDefault(false);
    for (auto& o : OptTipoOper) o = new QRadioButton(this);

    // Runs before the captions are fitted, so that the sizes set on the single controls below are
    // the last ones applied.
    ModMain::ImpostaFontForm(this);
    // The layout works on the outer size: the client area plus a thin border each way.
    const double W = 3435 + 90, H = 2745 + 390;
    // Two columns and four rows with 150 between them: w = (3525 - 600) / 2 = 1462.5 and h = (3135
    // - 1050) / 4 = 521.25. The last option starts at 2163.75 and ends at 2685, inside the 2745 of
    // the client area.
    const double w = (W - 600) / 2, h = (H - 1050) / 4;
    geom::place(TxtValue, 150, 150, w, h);
    geom::place(CmdRet, 150 + w + 150, 150, w, h);
    for (int i = 0; i < 3; ++i) geom::place(OptTipoOper[i], 150, 150 + h + 150 + i * (h + 150), W - 300 - 90, h);

    CmdRet->setText(Voce(80));
    for (int i = 0; i < 3; ++i) OptTipoOper[i]->setText(Voce(81 + i));
    QFont f = CmdRet->font();
    f.setPointSizeF(ui::ResizeMyFont(CmdRet, CmdRet->text()));
    CmdRet->setFont(f);
    TxtValue->setFont(f);   // the number reads as large as the button beside it
    for (auto* o : OptTipoOper) {
        QFont fo = o->font();
        // The four spaces are only measured, never shown: they keep room for the round indicator
        // beside the caption.
        fo.setPointSizeF(ui::ResizeMyFont(o, o->text() + QStringLiteral("    ")));
        o->setFont(fo);
    }

    // The result travels in these two shared variables, which the map page reads once the dialog
    // has closed.
    ValoreScelto = 0;
    OperazioneScelta = OpAssoluta;
    OptTipoOper[2]->setChecked(true);
    TxtValue->setText(QStringLiteral("0"));
    TxtValue->selectAll();
    TxtValue->setFocus();
    TxtValue->installEventFilter(this);
    CmdRet->installEventFilter(this);
    for (auto* o : OptTipoOper) o->installEventFilter(this);
    connect(CmdRet, &QPushButton::clicked, this, [this] { CmdRet_Click(); });
}

int FrmEnterValue::OpzioneScelta() const {
    for (int i = 0; i < 3; ++i)
        if (OptTipoOper[i]->isChecked()) return i;
    return 2;
}

bool FrmEnterValue::VerificaValore() {
    // A refused number keeps the dialog open; the text is emptied only when the check asks for it.
    const auto e = mappe::VerificaValore(TxtValue->text(), OpzioneScelta());
    if (e.accettato) return true;
    if (e.svuota) TxtValue->clear();
    prompt::show(Voce(e.voce) + e.suffisso, prompt::Buttons::Ok, prompt::Icon::None, prompt::applicationTitle());
    return false;
}

void FrmEnterValue::CmdRet_Click() {
    if (!VerificaValore()) return;
    OperazioneScelta = mappe::OperazioneDaOpzione(OpzioneScelta());
    ValoreScelto = static_cast<int32_t>(ModGlobFunct::Arrotonda(mappe::Numero(TxtValue->text()).value_or(0.0)));
    accept();
}

void FrmEnterValue::TxtValue_KeyUp(int keyCode) {
    // Empty text is ignored here without a message. The filter passes 13 for both Enter keys.
    if (keyCode != 13 || TxtValue->text().isEmpty()) return;
    if (!VerificaValore()) return;
    CmdRet->setFocus();
    CmdRet_Click();
}

void FrmEnterValue::reject() {
    // Set before the base class ends exec(), so that the caller already finds the cancelled
    // operation.
    OperazioneScelta = OpAnnullata;
    ValoreScelto = 0;
    QDialog::reject();
}

bool FrmEnterValue::eventFilter(QObject* obj, QEvent* ev) {
    if (ev->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(ev);
        rilasci_.pressed(*k);
        // Enter and Esc act on release only, as the checks below expect.
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter || k->key() == Qt::Key_Escape) return true;
    }
    if (ev->type() == QEvent::KeyRelease) {
        auto* k = static_cast<QKeyEvent*>(ev);
        // A release that the gate does not count as real stops here and reaches no control.
        if (!rilasci_.realRelease(*k)) return true;
        // Tested before the confirm button's rule, so that Esc on the button cancels and does not
        // confirm.
        if (k->key() == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (obj == TxtValue && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
            TxtValue_KeyUp(13);
            return true;
        }
        if (obj == CmdRet) {
            CmdRet_Click();   // every key released on the button confirms
            return true;
        }
    }
    return QDialog::eventFilter(obj, ev);
}

void FrmEnterValue::keyPressEvent(QKeyEvent* e) {
    rilasci_.pressed(*e);
    // QDialog would close on the press of Esc; keyReleaseEvent does it on release.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(e);
}

void FrmEnterValue::keyReleaseEvent(QKeyEvent* e) {
    if (rilasci_.realRelease(*e) && e->key() == Qt::Key_Escape) reject();
    else QDialog::keyReleaseEvent(e);
}
