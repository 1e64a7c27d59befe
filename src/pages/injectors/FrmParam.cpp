// The petrol-contribution parameter page (page 2).
#include "pages/injectors/FrmParam.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>

FrmParam::FrmParam(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 2);
    for (auto& o : optionHigh) o = new QRadioButton(this);
    lblValoreContr = new QLabel(this);
    cmbValoreContr = new QComboBox(this);
    // Placed by the page's own layout.
    for (QWidget* w : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (w != titolo_) w->setGeometry(0, 0, 0, 0);
    CaricaLingua();
}

void FrmParam::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 2);
    ModMain::ImpostaFontForm(this);
}

void FrmParam::AggiornaSelezioni() {
    InAggiornamento = 1;
    InAggiornamento = 0;
}
