// The compensation-tables page (page 3).
#include "pages/maps/FrmCompensa.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QGroupBox>
#include <QLabel>

FrmCompensa::FrmCompensa(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 3);
    FrmGrdPres = new QGroupBox(this);
    FrmGrdPres->setGeometry(0, 0, 0, 0);   // placed by the page's own layout
    CaricaLingua();
}

void FrmCompensa::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 3);
    ModMain::ImpostaFontForm(this);
}

void FrmCompensa::AggiornaTabelledaVettori() {}
void FrmCompensa::VisualizzaPuntoTabella() {}
void FrmCompensa::AggiornaVettoridaTabelle() {}
