// The error page (page 7).
#include "pages/diagnostics/FrmError.h"
#include "startup/ModMain.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QLabel>
#include <QTableWidget>

FrmError::FrmError(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 7);
    GrdErr = new QTableWidget(this);
    GrdFrz = new QTableWidget(this);
    GrdErr->setGeometry(0, 0, 0, 0);   // placed by the page's own layout
    GrdFrz->setGeometry(0, 0, 0, 0);
    CaricaLingua();
}

void FrmError::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 7);
    ModMain::ImpostaFontForm(this);
}

void FrmError::AggiornaAbilitazioni() {}
void FrmError::VisualizzaErrori() {}

void FrmError::AggiornaVisualizzazioniFreeze() {
    const double adesso = ModGlobFunct::TempoAttuale_usec();
    if (adesso - ultimaRichiesta_usec_ >= 6000000.0) {
        ultimaRichiesta_usec_ = adesso;
        ModMain::RichiediComando(RicLeggiFreezeFrame);
    }
}
