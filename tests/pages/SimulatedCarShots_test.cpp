// Pictures of what the simulated car shows an installer, for looking at by eye: the error page's
// freeze frame after an error on gas at 2500 rpm, and the injector page with one injector in each
// mode, in English and Italian, in the main window on a 1024 x 768 and on a 1920 x 1080 screen.
// Run by hand, under a display server as the program runs:
//   SIM_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*SimulatedCarShots*'
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "startup/ModMain.h"
#include "support/LiveUnit.h"
#include "ui/FlexGrid.h"
#include <QComboBox>
#include <QDir>
#include <gtest/gtest.h>

namespace {

const struct {
    const char* nome;
    QSize finestra;
} Finestre[] = {{"1024x768", QSize(1024, 740)}, {"1920x1080", QSize(1920, 1050)}};

void Salva(QWidget* w, const QString& dir, const QString& nome) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png")));
}

TEST(SimulatedCarShots, FreezeFrameAndInjectorModes) {
    const QString dir = qEnvironmentVariable("SIM_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set SIM_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const auto& f : Finestre) {
            live::LiveUnit unit(live::Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(live::StartedInLanguage(unit, lingua, f.finestra, "fuel=gas,reducer=60,rpm=2500,load=30"));
            ASSERT_TRUE(unit.waitConnected());
            auto finito = [] { return ModMain::RichiestaPendente == RicNessuna; };
            const QString suffisso = QStringLiteral("-%1-%2").arg(QLatin1String(f.nome), lingua ? "it" : "en");

            // Injector 2 on petrol, injector 3 off, the others on gas.
            unit.mdi->SelezioneScheda(PaginaIniettori);
            ASSERT_TRUE(unit.waitFor(finito, 10));
            for (const auto& [iniettore, voce] : {std::pair{1, 0}, std::pair{2, 2}}) {
                QComboBox* modi = unit.mdi->frmInjSet->CmbSelect[size_t(iniettore)];
                modi->setCurrentIndex(voce);
                emit modi->activated(voce);
                ASSERT_TRUE(unit.waitFor(finito, 30));
            }
            unit.waitFor([] { return false; }, 2);
            Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-injectors") + suffisso);

            unit.control("error=5:1");
            ASSERT_TRUE(unit.waitFor([] { return ModBlck::Blocchi[BloccoErrori].Val[5] != 0; }, 5));
            FrmError* errori = unit.mdi->frmError;
            unit.mdi->SelezioneScheda(PaginaErrori);
            errori->CmdPageErrFrz_Click();
            ASSERT_TRUE(unit.waitFor([&] { return errori->GrdFrz->TextMatrix(20, 1) == QLatin1String("Err 05"); }, 15));
            Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-freeze") + suffisso);
            errori->GrdFrz->setTopRow(11);   // down to the last row, which a small screen shows only scrolled
            Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-freeze-end") + suffisso);
        }
    }
}

}  // namespace
