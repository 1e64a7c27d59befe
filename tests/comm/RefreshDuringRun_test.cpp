// The status bar and the switch panel stay live while an autotuning run holds the link, also when the
// 50 ms tick that starts the run was waiting as the 100 ms refresh began (both timers fall due together
// every 100 ms): a whole run on the virtual clock against the simulated car, with the scripted operator.
#include "comm/MDIFrm.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/OperatoreTaratura.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "support/LiveUnit.h"
#include <QLineEdit>
#include <QPushButton>
#include <QMetaObject>
#include <set>

namespace {

TEST(RefreshDuringRun, TheStatusBarAndSwitchPanelFollowTheCarThroughARunStartedBesideARefresh) {
    live::LiveUnit unit(live::Clock::Virtual);
    QFile parametri(QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/ParaTun_fast.txt"));
    ASSERT_TRUE(parametri.open(QIODevice::ReadOnly));
    unit.write("lng/ParaTun.txt", parametri.readAll());
    unit.mapPorts(0, "reducer=70,seed=5,delayms=5");
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    unit.mdi->SelezioneScheda(PaginaTaratura);
    OperatoreTaratura operatore(unit.path("control.txt"), unit.mdi->frmAutotuning);
    operatore.Avvia();

    // What the bar and the panel show while the run holds the link.
    std::set<QString> giriMostrati;
    std::set<std::vector<uint32_t>> ledMostrati;
    int massimoMostrato = 0;
    auto osserva = unit.every(200, [&] {
        if (ModMain::StatoComunicazione != StatoTaratura) return;
        const QString giri = unit.mdi->frmBar->TxtBarRpm->text();
        giriMostrati.insert(giri);
        massimoMostrato = std::max(massimoMostrato, giri.toInt());
        std::vector<uint32_t> led;
        for (const Shape* s : unit.mdi->frmCommutatore->ShpLevAct) led.push_back(s->backColor());
        ledMostrati.insert(led);
    });

    unit.mdi->frmAutotuning->CmdCalStart->click();
    ASSERT_EQ(ModMain::FlagAvviaTaratura, 1);
    // The tick that starts the run is waiting when the refresh begins.
    QMetaObject::invokeMethod(unit.mdi.get(), [&] { unit.mdi->Timer1_Timer(); }, Qt::QueuedConnection);
    unit.mdi->Timer2_Timer();
    ASSERT_TRUE(unit.waitFor([&] { return !giriMostrati.empty() && ModMain::StatoComunicazione == StatoConnesso; },
                             1800));

    EXPECT_GT(giriMostrati.size(), 3u) << "the status bar froze during the run";
    EXPECT_GT(massimoMostrato, 2000) << "the run holds the engine well above idle";
    EXPECT_GT(ledMostrati.size(), 1u) << "the switch panel froze during the run";
}

}  // namespace
