// The installation-configuration page (page 1).
#include "pages/config/FrmConfig.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QComboBox>
#include <QLabel>

FrmConfig::FrmConfig(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 1);
    LblTempoSeqInj = new QLabel(this);
    CmbTempoSeqInj = new QComboBox(this);
    CmbTipoSensMap = new QComboBox(this);
    LblDissuasore = new QLabel(this);
    CmbDissuasore = new QComboBox(this);
    for (QWidget* w : {static_cast<QWidget*>(LblTempoSeqInj), static_cast<QWidget*>(CmbTempoSeqInj),
                       static_cast<QWidget*>(CmbTipoSensMap), static_cast<QWidget*>(LblDissuasore),
                       static_cast<QWidget*>(CmbDissuasore)})
        w->setGeometry(0, 0, 0, 0);   // laid out with the rest of the page's controls
    CaricaLingua();
}

void FrmConfig::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 1);
    ModMain::ImpostaFontForm(this);
}

void FrmConfig::AggiornaSelezioni() {
    InAggiornamento = 1;
    InAggiornamento = 0;
}

void FrmConfig::SelezionaSensoreLivello() {}
void FrmConfig::CaricaSoglieLivello() {}
void FrmConfig::CaricaLivelliAttuale() {}
void FrmConfig::RiempiCmbSwtch(const QStringList&) {}
void FrmConfig::CaricaComboSensori() {}
