// Pictures of the logger page for looking at by eye: the live sweep of a recording and a saved log
// opened again, in English and Italian, with the main window at 1024 x 768 and 1920 x 1080.
// Run by hand, under a display server as the program runs:
//   LOGGER_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*LoggerShots*'
#include "LoggerFixture.h"
#include "LoggerSupport.h"
#include "comm/FrmSchermate.h"
#include "lingue/ClsLingue.h"
#include "ui/TwoRowTabStrip.h"
#include "startup/ModMain.h"
#include <QCoreApplication>
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <cmath>
#include <gtest/gtest.h>

using namespace loggertest;

namespace {

class LoggerShots : public LoggerPage {};

// A drive: engine speed climbing and falling, lambda swinging, pressures and temperatures moving.
ByteString Istante(int i) {
    const double t = i * 0.05;
    const double giri = 900 + 1600 * (0.5 - 0.5 * std::cos(t / 3.0));
    const double carico = 300 + 500 * (0.5 - 0.5 * std::cos(t / 3.0 + 0.6));
    const int periodo = static_cast<int>(15000000.0 / giri);
    const int lambda = static_cast<int>((450 + 400 * std::sin(t * 2.1)) * 1024 / 5000);
    return RispostaViva({{37, 1}, {32, periodo}, {15, static_cast<int>(8 * carico)}, {7, static_cast<int>(1500 + 9 * carico)},
                         {33, static_cast<int>(1050 + 40 * std::sin(t))}, {46, static_cast<int>(carico)}, {35, lambda},
                         {42, static_cast<int>(35 + t)}, {43, static_cast<int>(22 + t / 4)}});
}

TEST_F(LoggerShots, SweepAndOpenedLog) {
    const QString dir = qEnvironmentVariable("LOGGER_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set LOGGER_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    auto salva = [&](const QString& nome) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(mdi->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png")));
    };
    const struct {
        const char* nome;
        QSize dimensione;
    } misure[] = {{"1024x768", QSize(1024, 740)}, {"1920x1080", QSize(1920, 1040)}};
    for (int lingua : {0, 1}) {
        Lingue.SetIdLingua(lingua);
        mdi->RicaricaLingua();
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const auto& m : misure) {
            if (ModMain::StatoComunicazione == StatoScollegato) {
                ModMain::FlagCollegamentoPerso = 1;
                Tick();
                mdi->frmSchermate->SSTab1->setTab(10);
            }
            mdi->resize(m.dimensione);
            QCoreApplication::processEvents();
            prompts->answers = {prompt::Answer::Yes};
            Clicca(page->OptRun[0]);
            ModMain::PaginaAttiva = PaginaLogger;
            // Frames every 50 ms, a little more now and then, as polling gives them.
            int32_t tempo = 100000;
            for (int i = 0; i < 700; ++i) {
                tempo += 50 + (i % 7 == 0 ? 3 : 0);
                Registra(tempo, Istante(i));
                page->DrawLineeRunMode();
            }
            Muovi(page->Pct, QPoint(page->Pct->width() / 3, 50));
            salva(QStringLiteral("logger-sweep-%1-%2").arg(l, QLatin1String(m.nome)));

            Clicca(page->OptRun[1]);
            const QString log = Radice(QStringLiteral("Kest/Acquisizioni/drive.vfl"));
            Scegli(log);
            Clicca(page->CmdSaveLogOsc);
            Tick();   // the configuration beside it
            prompts->shown.clear();
            Apri(log);
            Muovi(page->Pct, QPoint(page->Pct->width() / 2, 50));
            salva(QStringLiteral("logger-log-%1-%2").arg(l, QLatin1String(m.nome)));
        }
    }
}

}  // namespace
