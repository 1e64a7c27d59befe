// The autotuning page (page 5).
#include "pages/autotuning/FrmAutotuning.h"
#include "comm/FrmSchermate.h"
#include "comm/MDIFrm.h"
#include "startup/ModMain.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include "ui/TwoRowTabStrip.h"
#include <QLabel>
#include <QPushButton>

FrmAutotuning::FrmAutotuning(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 5);
    CmdCalStart = new QPushButton(this);
    CmdCalStart->setGeometry(12, 44, 160, 28);
    connect(CmdCalStart, &QPushButton::clicked, this, [this] { CmdCalStart_Click(); });
    CaricaLingua();
}

void FrmAutotuning::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 5);
    CmdCalStart->setText(Lingue.VoceSezione(QStringLiteral("[Frm_AutoTuning]"), 12));
    ModMain::ImpostaFontForm(this);
}

void FrmAutotuning::CmdCalStart_Click() {
    if (ModMain::StatoComunicazione == StatoScollegato) return;
    ModMain::FlagAvviaTaratura = 1;
    if (MDIFrm* mdi = MDIFrm::Istanza()) mdi->AbilitaNavigazione(false);
}
