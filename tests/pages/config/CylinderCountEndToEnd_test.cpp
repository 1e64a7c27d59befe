// The number of cylinders chosen with the ignition key on, against the real communication process and a
// unit served from a process of its own: the installer picks another count in the list with the mouse, is
// told that nothing was changed and why, and the unit keeps its count; nothing is written to it.
#include "comm/FrmSchermate.h"
#include "pages/config/FrmConfig.h"
#include "support/Clicks.h"
#include "support/LiveUnit.h"
#include "ui/TwoRowTabStrip.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>

namespace {

using fake::Clic;

TEST(CylinderCountEndToEnd, WithTheKeyOnTheChoiceIsRefusedInWordsAndTheUnitKeepsItsCount) {
    live::LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0, {QStringLiteral("key=on")});
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    TwoRowTabStrip* tab = unit.mdi->frmSchermate->SSTab1;
    Clic(tab, tab->tabRect(PaginaConfigurazione).center());
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaConfigurazione);
    ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 30));
    ASSERT_TRUE(unit.waitFor([] { return (ModBlck::Blocchi[BloccoMisure].Val[37] & 0x01) != 0; }, 5));
    const QByteArray b3Prima = unit.unitReport()["b3"];
    const size_t scrittePrima = unit.unitFrames(EcuScriviBlocco3);

    // The list opened with the mouse, the pointer moved onto another count, that count clicked.
    QComboBox* cilindri = unit.mdi->frmConfig->CmbNumCilindri;
    const int memorizzato = cilindri->currentIndex();
    ASSERT_GE(memorizzato, 0);
    const int altro = (memorizzato + 2) % cilindri->count();
    unit.prompts->shown.clear();
    Clic(cilindri);
    QAbstractItemView* lista = cilindri->view();
    ASSERT_TRUE(unit.waitFor([&] { return lista->isVisible(); }, 5)) << "the list opened";
    const QPointF voce = lista->visualRect(cilindri->model()->index(altro, 0)).center();
    QMouseEvent sopra(QEvent::MouseMove, voce, lista->viewport()->mapToGlobal(voce), Qt::NoButton, Qt::NoButton,
                      Qt::NoModifier);
    QApplication::sendEvent(lista->viewport(), &sopra);
    Clic(lista->viewport(), voce);

    // One box: the critical icon, the main window's caption, nothing changed and why, what to do.
    ASSERT_EQ(unit.prompts->shown.size(), 1u);
    const prompt::Box& box = unit.prompts->shown[0];
    EXPECT_EQ(box.icon, prompt::Icon::Critical);
    EXPECT_EQ(box.buttons, prompt::Buttons::Ok);
    EXPECT_EQ(box.title, unit.mdi->windowTitle());
    for (const char* detto : {"has not been changed", "only with the ignition key off", "Switch the ignition key off",
                              "choose the number again"})
        EXPECT_TRUE(box.text.contains(QLatin1String(detto))) << detto << " in: " << box.text.toStdString();
    EXPECT_FALSE(box.text.contains(QLatin1String("Go on"))) << "nothing is asked";

    // Nothing posted, the list back on the stored count, the unit as it was.
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(cilindri->currentIndex(), memorizzato);
    unit.waitFor([] { return false; }, 1.0);
    EXPECT_EQ(unit.unitFrames(EcuScriviBlocco3), scrittePrima);
    EXPECT_EQ(unit.unitReport()["b3"], b3Prima);
}

}  // namespace
