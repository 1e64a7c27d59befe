// Qt's own texts (a box's standard buttons, the file dialog's captions) speak the dictionary's language
// from start-up on, and follow a language chosen on the service page.
#include "MainWindowFixture.h"
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <string>
#include <utility>

namespace {

using mwtest::MainWindowTest;

// What Qt itself writes on a box's buttons and in the file dialog.
std::string TestiDiQt() {
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::Cancel);
    return QStringList{box.button(QMessageBox::Yes)->text(), box.button(QMessageBox::Cancel)->text(),
                       QCoreApplication::translate("QFileDialog", "Look in:")}
        .join(QStringLiteral(" | "))
        .toStdString();
}
const std::string Inglese = "&Yes | Cancel | Look in:";
const std::string Italiano = "&S\xC3\xAC | Annulla | Cerca in:";

TEST(QtOwnTexts, StartUpGivesThemTheLanguageChosen) {
    qputenv("GASTOOL_SKIP_SPLASH", "1");
    for (const auto& [lingua, attesi] : {std::pair{"1", Italiano}, std::pair{"0", Inglese}}) {
        SCOPED_TRACE(lingua);
        live::LiveUnit installazione;   // an installation tree of the test's own
        installazione.write("lng/Dm3.con", QByteArray(lingua) + "\r\n");
        ASSERT_TRUE(ModMain::Avvio(installazione.root.path()));
        EXPECT_EQ(TestiDiQt(), attesi);
    }
}

TEST_F(MainWindowTest, ChoosingALanguageGivesQtsOwnTextsThatLanguage) {
    mdi->frmFirmware->OptLng[1]->click();   // English to Italian
    EXPECT_EQ(TestiDiQt(), Italiano);
    mdi->frmFirmware->OptLng[0]->click();
    EXPECT_EQ(TestiDiQt(), Inglese);
}

}  // namespace
