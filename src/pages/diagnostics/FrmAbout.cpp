// The unit-information page.
#include "pages/diagnostics/FrmAbout.h"
#include "startup/ModMain.h"
#include "ui/LanguageFont.h"
#include "ui/PageTitle.h"
#include <QLabel>

FrmAbout::FrmAbout(QWidget* parent) : QWidget(parent) {
    titolo_ = ui::CreaTitoloPagina(this, 8);
    versioni_ = new QLabel(this);
    versioni_->move(12, 44);
    ModMain::ImpostaFontForm(this);
}

void FrmAbout::VisualizzaDatiCentralina(const ByteString& Firmware, const ByteString& FirmwareFile) {
    versioni_->setText(ModMain::FormattaVersioneFw(Firmware) + QStringLiteral("\n") +
                       ModMain::FormattaVersioneFw(FirmwareFile));
    versioni_->adjustSize();
}
