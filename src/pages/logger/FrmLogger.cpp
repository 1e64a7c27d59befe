// The data-logger page (page 12).
#include "pages/logger/FrmLogger.h"
#include "link/ModBlck.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QButtonGroup>
#include <QLabel>
#include <QRadioButton>

FrmLogger::FrmLogger(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 10);
    auto* gruppo = new QButtonGroup(this);
    for (int i = 0; i < 2; ++i) {
        OptRun[i] = new QRadioButton(this);
        OptRun[i]->setGeometry(12 + i * 110, 44, 100, 24);
        gruppo->addButton(OptRun[i], i);
        connect(OptRun[i], &QRadioButton::clicked, this, [this, i] { OptRun_Click(i); });
    }
    OptRun[1]->setChecked(true);
    CaricaLingua();
}

void FrmLogger::CaricaLingua() {
    ui::AggiornaTitoloPagina(titolo_, 10);
    OptRun[0]->setText(QStringLiteral("Run"));
    OptRun[1]->setText(QStringLiteral("Stop"));
    ModMain::ImpostaFontForm(this);
}

void FrmLogger::ApriFileLogger() {}

void FrmLogger::DrawLineeRunMode() {}

void FrmLogger::OptRun_Click(int index) {
    if (index == 0) {
        ModBlck::TrameRegistrate.clear();
        ModBlck::NumTrameRegistrate = 0;
        ModBlck::StatoLogger = 1;
    } else {
        ModBlck::StatoLogger = 2;
    }
}
