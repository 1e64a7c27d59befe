// The injector page (page 9).
#include "pages/injectors/FrmInjSet.h"
#include "startup/ModMain.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>

FrmInjSet::FrmInjSet(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 9);
    FrmCmbMinOn = new QGroupBox(this);
    FrmAbilita = new QGroupBox(this);
    FrmTipoInj = new QGroupBox(this);
    LblEnricht = new QLabel(this);
    for (int i = 0; i < 8; ++i) {
        CmbSelect[i] = new QComboBox(this);
        LblTimeCor[i] = new QLabel(this);
        HScrTime[i] = new QScrollBar(Qt::Horizontal, this);
        CmdDefaultTime[i] = new QPushButton(this);
    }
    // Placed by the page's own layout.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != titolo_) w->setGeometry(0, 0, 0, 0);
    CaricaLingua();
}

void FrmInjSet::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 9);
    ModMain::ImpostaFontForm(this);
}

void FrmInjSet::AggiornaSelezioni(bool) {
    InAggiornamento = 1;
    InAggiornamento = 0;
}

void FrmInjSet::AggiornaTempiInj() {}

void FrmInjSet::RichiediAggiornamentoBlocco3() {
    if (ModMain::StatoComunicazione == StatoScollegato) return;
    const double adesso = ModGlobFunct::TempoAttuale_usec();
    if (adesso - ultimaRichiesta_usec_ < 2000000.0) return;
    ultimaRichiesta_usec_ = adesso;
    ModMain::RichiediComando(RicLeggiBlocco3);
}

void FrmInjSet::RiempiCmbSwtch(const QStringList&) {}
