// The lambda page (page 4).
#include "pages/lambda/FrmConfLambda.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QComboBox>
#include <QLabel>

FrmConfLambda::FrmConfLambda(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 4);
    CmbSondaSel = new QComboBox(this);
    CmbSondaSel->setGeometry(0, 0, 0, 0);   // placed by the page's own layout
    CaricaLingua();
}

void FrmConfLambda::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 4);
    ModMain::ImpostaFontForm(this);
}

void FrmConfLambda::AggiornaSelezioni() {
    InAggiornamento = 1;
    InAggiornamento = 0;
}

void FrmConfLambda::AggiornaVisualizzazioni() {}
void FrmConfLambda::RiempiCmbSwtch(const QStringList&) {}
