// The language chooser: lists every language of the dictionary and stores the one the user clicks.
#include "lingue/FrmLingua.h"

#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/LanguageFont.h"

#include <QCloseEvent>
#include <QMouseEvent>
#include <QRadioButton>
#include <algorithm>

FrmLingua::FrmLingua(QWidget* parent) : QDialog(parent) {
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setModal(true);
    Form_Load();
}

void FrmLingua::Form_Load() {
    setWindowTitle(CaptionWithVersion(Lingue.Voce(0)));

    // The options keep their designed font whatever the language: a name in any script must show.
    QFont designFont(ModMain::FontDisponibile(QStringLiteral("Arial")), 12);
    designFont.setWeight(QFont::Normal);

    const int ultima = std::max(0, Lingue.UboundLingue());
    for (int i = 0; i <= ultima; ++i) {
        auto* opt = new QRadioButton(Lingue.NomeLingua(i), this);
        opt->setObjectName(QStringLiteral("Option1_%1").arg(i));
        opt->setFont(designFont);
        opt->setProperty("Charset", 178);
        opt->setChecked(false);
        opt->installEventFilter(this);
        int left = Option0Left;
        int top = Option0Top;
        if (i == 1) {
            left = Option0Left + OptionWidth + Spazio;
        } else if (i >= 2 && i % 2 == 0) {
            top = geom::twips(Option1[i - 2]->y()) + OptionHeight + Spazio;
        } else if (i >= 3) {
            left = geom::twips(Option1[1]->x());
            top = geom::twips(Option1[i - 1]->y());
        }
        geom::place(opt, left, top, OptionWidth, OptionHeight);
        opt->setVisible(true);
        Option1.push_back(opt);
    }

    const QRadioButton* last = Option1.back();
    setFixedSize(geom::px(LarghezzaFinestra), last->y() + last->height() + geom::px(MargineInferiore));
    raise();
    activateWindow();
}

void FrmLingua::Option1_MouseUp(int index) {
    Lingue.SetIdLingua(index);
    chiusuraConsentita_ = true;
    accept();
}

bool FrmLingua::eventFilter(QObject* watched, QEvent* event) {
    // Only a mouse release chooses: moving the check with the keyboard stores nothing.
    if (event->type() == QEvent::MouseButtonRelease) {
        for (size_t i = 0; i < Option1.size(); ++i)
            if (watched == Option1[i]) {
                Option1_MouseUp(static_cast<int>(i));
                break;
            }
    }
    return QDialog::eventFilter(watched, event);
}

void FrmLingua::closeEvent(QCloseEvent* event) {
    // The user's close box is refused: the chooser offers no way out but a choice.
    if (chiusuraConsentita_)
        event->accept();
    else
        event->ignore();
}

void FrmLingua::reject() {
    // Escape would close the dialog without a choice; only the program closes it.
    if (chiusuraConsentita_) QDialog::reject();
}
