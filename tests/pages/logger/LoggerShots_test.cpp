// Pictures of the logger page for looking at by eye: the live sweep of a recording and a saved log
// opened again, also as an installation without its trace set-up shows them (with the message that
// names the missing file), in English and Italian, with the main window at 1024 x 768 and 1920 x 1080.
// Run by hand, under a display server as the program runs:
//   LOGGER_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/pages_tests --gtest_filter='*LoggerShots*'
#include "LoggerFixture.h"
#include "LoggerSupport.h"
#include "comm/FrmSchermate.h"
#include "pages/service/FrmFirmware.h"
#include "lingue/ClsLingue.h"
#include "ui/TwoRowTabStrip.h"
#include "startup/ModMain.h"
#include "support/TestWindow.h"
#include "support/BoxShots.h"
#include "support/Screens.h"
#include "ui/MessageBoxes.h"
#include <QCoreApplication>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

using namespace loggertest;

namespace {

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


class LoggerShots : public LoggerPage {
protected:
    void SetUp() override {
        dir = qEnvironmentVariable("LOGGER_SHOTS_DIR");
        if (dir.isEmpty()) GTEST_SKIP() << "set LOGGER_SHOTS_DIR to take the pictures";
        QDir().mkpath(dir);
        LoggerPage::SetUp();
    }
    void Salva(QWidget* w, const QString& nome) {
        QCoreApplication::processEvents();
        ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png")));
    }
    // Records a drive with the sweep, then saves it and opens it again, a picture of each: "running" (the
    // sweep with no cursor read yet), "sweep" and "log" after `prefisso`, then the language and the size.
    void Guida(const QString& prefisso, const QString& lingua, const char* misura) {
        const QString coda = QStringLiteral("-%1-%2").arg(lingua, QLatin1String(misura));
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
        Salva(mdi.get(), prefisso + QStringLiteral("running") + coda);
        Muovi(page->Pct, QPoint(page->Pct->width() / 3, 50));
        Salva(mdi.get(), prefisso + QStringLiteral("sweep") + coda);

        Clicca(page->OptRun[1]);
        const QString log = Radice(QStringLiteral("Kest/Acquisizioni/drive.vfl"));
        Scegli(log);
        Clicca(page->CmdSaveLogOsc);
        Tick();   // the configuration beside it
        prompts->shown.clear();
        Apri(log);
        Muovi(page->Pct, QPoint(page->Pct->width() / 2, 50));
        Salva(mdi.get(), prefisso + QStringLiteral("log") + coda);
    }

    // A new main window over the installation as it stands: a picture of the box its loading shows, as the
    // program shows it ("message" in `nome`'s %1), then of the logger page at `client` ("page").
    void FinestraNuova(const QString& nome, const QSize& client) {
        const QString box = nome.arg(QStringLiteral("message"));
        prompt::setPresenter([&](const prompt::Box& b) {
            QTimer::singleShot(0, [&] {
                if (QWidget* w = QApplication::activeModalWidget()) {
                    Salva(w, box);
                    w->close();
                }
            });
            return ui::showMessageBox(b);
        });
        mdi.reset();
        mdi = fake::FinestraDiProva();
        prompts = fake::ScriptedPrompt::install();
        ASSERT_TRUE(QFile::exists(dir + QLatin1Char('/') + box + QStringLiteral(".png")));
        mdi->resize(client);
        mdi->show();
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagCollegamentoPerso = 1;
        Tick();
        page = mdi->frmLogger;
        mdi->frmSchermate->SSTab1->setTab(10);
        QCoreApplication::processEvents();
        Salva(mdi.get(), nome.arg(QStringLiteral("page")));
    }

    QString dir;
};

TEST_F(LoggerShots, SweepAndOpenedLog) {
    for (int lingua : {0, 1}) {
        Lingue.SetIdLingua(lingua);
        mdi->RicaricaLingua();
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const schermi::Schermo& m : schermi::Schermi) {
            if (ModMain::StatoComunicazione == StatoScollegato) {
                ModMain::FlagCollegamentoPerso = 1;
                Tick();
                mdi->frmSchermate->SSTab1->setTab(10);
            }
            mdi->resize(m.client);
            QCoreApplication::processEvents();
            Guida(QStringLiteral("logger-"), l, m.nome);
        }
    }
}

// A new main window over an installation without OsciSetUp.ini: the message box its loading shows,
// as the program shows it, then the page with the default traces.
TEST_F(LoggerShots, WithoutTheTraceSetUp) {
    for (int lingua : {0, 1}) {
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const schermi::Schermo& m : schermi::Schermi) {
            Lingue.SetIdLingua(lingua);
            QFile::remove(ModMain::PathOsciSetUp);
            FinestraNuova(QStringLiteral("logger-nosetup-%1-") + l + QLatin1Char('-') + QLatin1String(m.nome), m.client);
            Guida(QStringLiteral("logger-nosetup-"), l, m.nome);
        }
    }
}

// A new main window over an installation whose quantity list is cut short inside its 21st entry: the box
// its loading shows (the cut, what was read, the traces left without a name), as the program shows it.
TEST_F(LoggerShots, AQuantityListCutShort) {
    const QList<QByteArray> righe = LeggiFile(ModMain::PathOsciList).split('\n');
    qsizetype taglio = -1;
    for (qsizetype i = 0, viste = 0; i < righe.size() && taglio < 0; ++i)
        if (righe[i].trimmed() == "[Var]" && ++viste == 21) taglio = i + 3;
    ASSERT_GT(taglio, 0);
    ScriviFile(ModMain::PathOsciList, righe.mid(0, taglio).join('\n') + '\n');
    for (int lingua : {0, 1}) {
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const schermi::Schermo& m : schermi::Schermi) {
            Lingue.SetIdLingua(lingua);
            FinestraNuova(QStringLiteral("logger-cutlist-%1-") + l + QLatin1Char('-') + QLatin1String(m.nome), m.client);
        }
    }
}

}  // namespace

namespace {

// A log cut inside a record, opened: the box that says it ends early over the log it shows.
TEST_F(LoggerShots, ALogCutShort) {
    for (int lingua : {0, 1}) {
        Lingue.SetIdLingua(lingua);
        mdi->RicaricaLingua();
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const schermi::Schermo& m : schermi::Schermi) {
            mdi->resize(m.client);
            mdi->show();
            QCoreApplication::processEvents();
            const QString log = Radice(QStringLiteral("Kest/Acquisizioni/cut.vfl"));
            ScriviLog(log, 100, true);
            const QByteArray intero = LeggiFile(log);
            ScriviFile(log, intero.left(intero.indexOf("4050 R ") + 20));
            const QString nome = QStringLiteral("%1/logger-cut-message-%2-%3.png").arg(dir, l, QLatin1String(m.nome));
            bool vista = false;
            auto box = fake::FotografaBox([&](const QMessageBox& b) {
                if (!b.text().contains(QStringLiteral("cut.vfl"))) return fake::RispostaBox{{}, QMessageBox::Ok};
                vista = true;
                return fake::RispostaBox{nome, QMessageBox::Ok};
            });
            Apri(log);
            Attendi([&] { return vista; });
            box.reset();
            prompts = fake::ScriptedPrompt::install();
            EXPECT_TRUE(vista);
        }
    }
}

}  // namespace

namespace {

// A file that is no log, after the language was changed to Italian and back to English in one run: refused
// at the button over the log shown (its box, then the page as it stays), and found to be none only when
// it is read (its box, then the page without samples and without the values of the log before).
TEST_F(LoggerShots, AFileThatIsNoLog) {
    const QString log = Radice(QStringLiteral("Kest/Acquisizioni/drive.vfl"));
    const QString rumore = Radice(QStringLiteral("Kest/Acquisizioni/noise.vfl"));
    const QString dopo = Radice(QStringLiteral("Kest/Acquisizioni/later.vfl"));
    for (int lingua : {1, 0}) {
        mdi->frmFirmware->OptLng_Click(lingua);
        const QString l = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        for (const schermi::Schermo& m : schermi::Schermi) {
            mdi->resize(m.client);
            mdi->show();
            QCoreApplication::processEvents();
            ScriviLog(log, 100, true);
            Apri(log);
            Muovi(page->Pct, QPoint(page->Pct->width() / 3, 50));
            const QString coda = QStringLiteral("-%1-%2").arg(l, QLatin1String(m.nome));
            auto fotografa = [&](const QString& nome, const std::function<void()>& fai) {
                bool vista = false;
                auto box = fake::FotografaBox([&](const QMessageBox&) {
                    vista = true;
                    return fake::RispostaBox{dir + QLatin1Char('/') + nome + QStringLiteral("-message") + coda +
                                                 QStringLiteral(".png"),
                                             QMessageBox::Ok};
                });
                fai();
                Attendi([&] { return vista; });
                box.reset();
                prompts = fake::ScriptedPrompt::install();
                EXPECT_TRUE(vista) << nome.toStdString();
                Salva(mdi.get(), nome + QStringLiteral("-page") + coda);
            };
            ScriviFile(rumore, ByteCasuali());
            fotografa(QStringLiteral("logger-notalog"), [&] {
                Scegli(rumore);
                Clicca(page->CmdOpen);
            });
            ScriviLog(dopo, 10, false);
            Scegli(dopo);
            Clicca(page->CmdOpen);   // says its configuration is missing
            ScriviFile(dopo, ByteCasuali());
            fotografa(QStringLiteral("logger-emptied"), [&] { Tick(); });
        }
    }
}

}  // namespace
