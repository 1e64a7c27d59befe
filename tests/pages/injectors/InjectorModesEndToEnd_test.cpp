// The injector modes as the installer picks them by their labels on the injector page, against the
// simulated unit served from ecusim on the test's clock: each injector takes the mode its label
// names, and injects what the label says while the unit runs on gas.
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "pages/injectors/FrmInjSet.h"
#include "startup/ModMain.h"
#include "support/LiveUnit.h"
#include "support/UnitReadings.h"
#include <QComboBox>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;

TEST(InjectorModesEndToEnd, EachInjectorInjectsWhatItsLabelSays) {
    struct Caso {
        int iniettore;              // channel, 0 for injector 1
        QStringList scelte;         // labels picked on its list, in order
        int stato;                  // the unit's state for it afterwards
        bool gas;                   // whether it injects gas
    };
    const Caso casi[] = {
        {0, {}, 4, true},   // as the factory left it
        {1, {QStringLiteral("Petrol")}, 3, false},
        {2, {QStringLiteral("Off")}, 0, false},
        {3, {QStringLiteral("Off"), QStringLiteral("Gas")}, 4, true},
    };
    LiveUnit unit(live::Clock::Virtual);
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(
        0, {QStringLiteral("fuel=gas"), QStringLiteral("reducer=60"), QStringLiteral("rpm=2000"), QStringLiteral("load=20")}));
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    auto finito = [] { return ModMain::RichiestaPendente == RicNessuna; };
    FrmInjSet* pagina = unit.mdi->frmInjSet;
    unit.mdi->SelezioneScheda(PaginaIniettori);
    ASSERT_TRUE(unit.waitFor(finito, 10));
    ASSERT_EQ(ModBlck::Blocchi[BloccoStato].Val[1], 3) << "the unit runs on gas";

    for (const Caso& c : casi) {
        QComboBox* modi = pagina->CmbSelect[size_t(c.iniettore)];
        for (const QString& etichetta : c.scelte) {
            const int voce = modi->findText(etichetta);
            ASSERT_GE(voce, 0) << etichetta.toStdString();
            modi->setCurrentIndex(voce);
            emit modi->activated(voce);
            ASSERT_TRUE(unit.waitFor(finito, 30));
        }
    }
    unit.waitFor([] { return false; }, 2);   // a few live readings on the page

    const auto report = unit.unitReport();
    const std::vector<int32_t> b1 = readings::Values(report.at("b1")), b3 = readings::Values(report.at("b3"));
    for (const Caso& c : casi) {
        const int i = c.iniettore;
        SCOPED_TRACE("injector " + std::to_string(i + 1) + ": " + pagina->CmbSelect[size_t(i)]->currentText().toStdString());
        EXPECT_EQ(b3[size_t(16 - i)], c.stato);
        EXPECT_EQ(pagina->CmbSelect[size_t(i)]->currentText(),
                  c.stato == 4 ? QStringLiteral("Gas") : c.stato == 3 ? QStringLiteral("Petrol") : QStringLiteral("Off"));
        EXPECT_EQ(b1[size_t(7 - i)] > 0, c.gas) << "gas time " << b1[size_t(7 - i)];
        EXPECT_GT(b1[size_t(15 - i)], 0) << "the petrol ECU's pulse is measured";
        if (c.gas) { EXPECT_GT(b1[size_t(7 - i)], b1[size_t(15 - i)]); }
        // The page shows the same: a gas time only where gas is injected.
        const QString gas = pagina->LblTimeGas[size_t(i)]->text();
        EXPECT_EQ(gas != QLatin1String("0") && gas != QLatin1String("0.00"), c.gas) << gas.toStdString();
    }
}

}  // namespace
