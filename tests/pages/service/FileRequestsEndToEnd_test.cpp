// The service page's file buttons against the real program, its communication process and a unit served
// by ecusim: a fuel's default file asked for while a configuration file just opened still waits to be
// loaded never takes that file's place, whatever is answered in the fuel's box; the unit gets the file opened.
#include "comm/FrmSchermate.h"
#include "comm/FrmSelezAlim.h"
#include "support/Clicks.h"
#include "support/LiveUnit.h"
#include "support/UnitReadings.h"
#include "ui/FileDialogs.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QPushButton>
#include <QTimer>

namespace {

using fake::Clic;

bool Metano(const live::LiveUnit& unit) { return readings::Values(unit.unitReport().at("b3")).at(33) & 0x20; }

TEST(FileRequestsEndToEnd, AFuelsDefaultFileNeverTakesThePlaceOfAFileWaitingToBeLoaded) {
    const struct {
        const char* nome;
        QPushButton* FrmSelezAlim::*risposta;
    } casi[] = {{"LPG chosen", &FrmSelezAlim::CmdGpl}, {"the box cancelled", &FrmSelezAlim::CmdAnnulla}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        live::LiveUnit unit(live::Clock::Virtual);
        unit.serveFromEcusim(0);
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_FALSE(Metano(unit)) << "an LPG installation";
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        Clic(schede, schede->tabRect(PaginaServizio).center());
        ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 30));

        // A CNG car's file opened: its load waits for the program's next turn...
        const QString file = unit.path("Kest/ConfigCNG/altra-auto.var");
        QDir().mkpath(QFileInfo(file).absolutePath());
        ASSERT_TRUE(QFile::copy(unit.path("lng/selvocng.xar"), file));
        dialogs::setChooser([file](const dialogs::FileRequest&) { return file; });
        Clic(unit.mdi->frmFirmware->CmdApriTutto);
        dialogs::setChooser(nullptr);
        ASSERT_EQ(ModMain::RichiestaPendente, RicCaricaFile);

        // ...when the installer asks for a fuel's default file and answers its box.
        QTimer::singleShot(0, [&c] {
            auto* box = qobject_cast<FrmSelezAlim*>(QApplication::activeModalWidget());
            ASSERT_NE(box, nullptr) << "the fuel's box is up";
            Clic(box->*c.risposta);
        });
        Clic(unit.mdi->frmFirmware->CmdRipristinaTutto);

        ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 60));
        ASSERT_TRUE(unit.waitConnected());
        EXPECT_TRUE(Metano(unit)) << "the unit holds the file opened";
        EXPECT_TRUE(unit.mdi->windowTitle().contains(QStringLiteral("[altra-auto.var]")))
            << unit.mdi->windowTitle().toStdString();
    }
}

}  // namespace
