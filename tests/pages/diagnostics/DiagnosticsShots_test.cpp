// Pictures of the error page (list and freeze frame) and the unit-information page for looking at by
// eye. Run by hand, under a display server as the program runs:
//   DIAGNOSTICS_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/tests/pages_tests --gtest_filter='*DiagnosticsShots*'
#include "pages/diagnostics/FrmAbout.h"
#include "pages/diagnostics/FrmError.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Delivers queued events first, since showing or resizing a page may leave layout and paint work
// pending that the grab would miss.
void Salva(QWidget* w, const QString& dir, const QString& nome) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    w->grab().save(dir + QStringLiteral("/") + nome + QStringLiteral(".png"));
}

TEST(DiagnosticsShots, Pages) {
    const QString dir = qEnvironmentVariable("DIAGNOSTICS_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set DIAGNOSTICS_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    QTemporaryDir radice;
    QFile con(radice.filePath("Dm3.con"));
    ASSERT_TRUE(con.open(QIODevice::WriteOnly));
    con.write("0\r\n");
    // Closing flushes the language choice to disk before LoadDizionario needs it.
    con.close();
    Lingue.SetPathDizionario(QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/Dm3.diz"));
    Lingue.SetPathAttualeLingua(radice.filePath("Dm3.con"));
    ASSERT_TRUE(Lingue.LoadDizionario());
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    ModMain::PathAbout = QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/about.rtf");
    ModBlck::Blocchi.assign(12, Blocco{});
    const int sizes[12] = {6, 50, 7, 43, 64, 8, 10, 10, 10, 10, 23, 71};
    for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
    // Entry n is the present state of error n and entry n + 32 its stored state, so 7 + 32 marks
    // error 7 as stored.
    ModBlck::Blocchi[BloccoErrori].Val[3] = 1;
    ModBlck::Blocchi[BloccoErrori].Val[20] = 4;
    ModBlck::Blocchi[BloccoErrori].Val[7 + 32] = 2;
    ModBlck::Blocchi[BloccoStato].Val[2] = 0x40;
    // Copied after the blocks are sized, so that entry 33 exists; it holds thousandths of a bar,
    // 1180 being 1.18.
    ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
    ModBlck::Blocco1Filtrato.Val[33] = 1180;
    ModBlck::CostanteGiri = 15000000.0f;
    for (const QSize misura : {QSize(1240, 860), QSize(755, 480)}) {
        // Refilled for each size because the page converts entry 4 in place: 15000000 / 6000 gives
        // 2500 rpm, and converting that again would give 6000.
        auto& f10 = ModBlck::Blocchi[BloccoFreezeFrame];
        f10.Val = {3200, 2800, 3100, 2900, 6000, 1150, 380, 512, 700, 300, 900, 45, 38, 60, 13800, 1500,
                   0x8000 | 0x400, 3, 5, 7, 450, 600, 0x5};
        f10.Risposta.assign(1, 'x');   // any reply the page has not shown yet
        const QString m = QString::number(misura.width());
        FrmError e;
        e.resize(misura);
        e.show();
        e.AggiornaAbilitazioni();
        // Must come before the freeze-frame refresh, which shows dashes unless this call has found
        // an error.
        e.VisualizzaErrori();
        e.AggiornaVisualizzazioniFreeze();
        Salva(&e, dir, QStringLiteral("FrmError-list-") + m);
        e.CmdPageErrFrz_Click();
        Salva(&e, dir, QStringLiteral("FrmError-freeze-") + m);

        ModBlck::Blocchi[BloccoProduzione].Val = {1234, 56, 12, 2009, 7, 1, 8, 5};
        FrmAbout a;
        a.resize(misura);
        a.show();
        // With no unit data passed, the report shows dashes for the production values, while the
        // panel's boxes still take them from the block.
        a.VisualizzaDatiCentralina(ByteString(), ByteString());
        Salva(&a, dir, QStringLiteral("FrmAbout-") + m);
        // 7 is 1 | 2 | 4, all three modifiers; with J it opens the hidden panel.
        a.Form_KeyUp('J', 7);
        Salva(&a, dir, QStringLiteral("FrmAbout-panel-") + m);
    }
}

}  // namespace
