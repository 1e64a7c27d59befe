// Pictures of the autotuning page for looking at by eye: while sampling, while calibrating a cylinder
// and in the result view, in English and Italian, at the page sizes of a 1024 x 768 and a 1920 x 1080
// main window; the whole main window during a real run against the simulated car; and the boxes that
// offer back the settings a run that did not finish left behind. Run by hand,
// under a display server as the program runs:
//   AUTOTUNE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/pages_tests --gtest_filter='*AutotuningShots*'
#include "pages/autotuning/FrmAutotuning.h"
#include "comm/ChangeNotices.h"
#include "pages/autotuning/OperatoreTaratura.h"
#include "support/BoxShots.h"
#include "support/LiveUnit.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "startup/ModMain.h"
#include <QCoreApplication>
#include "comm/FrmSchermate.h"
#include "ui/QtTranslations.h"
#include "ui/TwoRowTabStrip.h"
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <array>
#include <deque>
#include <gtest/gtest.h>

namespace {

void Salva(QWidget* w, const QString& dir, const QString& nome) {
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png")));
}

TEST(AutotuningShots, SamplingCalibratingAndResult) {
    const QString dir = qEnvironmentVariable("AUTOTUNE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set AUTOTUNE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    QTemporaryDir radice;
    const QString lng = QStringLiteral(ROOT_DIR "/lng/");
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    ModMain::RigheConfigScale = ModBlck::LeggiFileQualsiasi(lng + QStringLiteral("ConfigScale.ini"));
    ModBlck::LeggiTipo_Inj_SensLevel_Lambda(ModMain::RigheConfigScale);
    Lingue.SetPathDizionario(lng + QStringLiteral("Dm3.diz"));
    const QString con = radice.path() + QStringLiteral("/Dm3.con");

    const struct {
        const char* nome;
        QSize pagina;
    } misure[] = {{"1024x768", QSize(958, 452)}, {"1920x1080", QSize(1850, 760)}};
    for (int lingua : {0, 1}) {
        QFile f(con);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(lingua) + "\r\n");
        f.close();
        Lingue.SetPathAttualeLingua(con);
        ASSERT_TRUE(Lingue.LoadDizionario());
        const QString suffisso = lingua == 0 ? QStringLiteral("en") : QStringLiteral("it");
        auto voce = [](int n) { return Lingue.Voce(n); };
        for (const auto& m : misure) {
            const QString nome = QStringLiteral("-%1-%2").arg(QLatin1String(m.nome), suffisso);
            FrmAutotuning p;
            p.Beep = [](int, int) {};
            p.resize(m.pagina);
            p.show();
            p.CmdCalStart->setEnabled(false);
            p.CmdCalCancel->setEnabled(true);

            // Phase 3, sampling at idle.
            p.FrmStatoTara->show();
            p.LblCalStep->setText(QStringLiteral("\n") + voce(5) + QStringLiteral("3"));
            p.LblCalMsg->setText(QStringLiteral("\n\n") + voce(64) + QStringLiteral("\n") + voce(65));
            p.VisualizzaTempiCampionamentoBenzina(2642, true);
            p.VisualizzaTempiCampionamentoGas(0, false);
            p.LblTaraCorrVal->setText(taratura::TestoNumero(0));
            p.LampeggioInTaratura(true);
            Salva(&p, dir, QStringLiteral("FrmAutotuning-sampling") + nome);

            // Phase 5, calibrating cylinder 2, the lamp blinking while a cycle settles.
            p.LblCalStep->setText(QStringLiteral("\n") + voce(5) + QStringLiteral("5"));
            p.LblCalMsg->setText(QStringLiteral("\n\n") + voce(73) + QStringLiteral("\n") + voce(70) + QStringLiteral("2"));
            p.VisualizzaTempiCampionamentoBenzina(2411, false);
            p.VisualizzaTempiCampionamentoGas(2268, true);
            p.LblTaraCorrVal->setText(taratura::TestoNumero(2048 / 128.0));
            p.LampeggioInTaratura(false);
            Salva(&p, dir, QStringLiteral("FrmAutotuning-calibrating") + nome);

            // The result view: the idle gas time in the correct band of the first injector type.
            ModTaratura::TipoIniettoreScelto = 0;
            p.LampeggioInTaratura(true);
            p.FrmStatoTara->hide();
            p.FrmINJMeas->show();
            p.Resizethebar();
            p.SliIndicator->setValue(4560);
            p.TmrLampeggio_Timer();
            p.LblCalStep->setText(QStringLiteral("\n") + voce(5) + QStringLiteral("7"));
            p.LblCalMsg->setText(QStringLiteral("\n\n") + voce(75) + QStringLiteral("\n") + voce(76));
            p.CmdCalOk->setEnabled(true);
            Salva(&p, dir, QStringLiteral("FrmAutotuning-result") + nome);
            // The longest result: injectors too small, emulation on, adaptivity left off.
            p.LblCalMsg->setText(QStringLiteral("\n\n") + voce(75) + QStringLiteral("\n") + voce(76) + QStringLiteral("\n") +
                                 voce(78) + QStringLiteral("\n") + voce(77) + QStringLiteral("\n") +
                                 ChangeNotices::Messaggio(ChangeNotices::Testo::AdattivitaSpenta)
                                     .arg(Lingue.VoceSezione(QStringLiteral("[FrmSchermate]"), 1 + PaginaIniettori),
                                          QStringLiteral("Abil. Adattivit\u00E0")));
            Salva(&p, dir, QStringLiteral("FrmAutotuning-result-all-notes") + nome);

            // Phase 1 waiting for the reducer to warm up.
            p.FrmINJMeas->hide();
            p.CmdCalOk->setEnabled(false);
            p.LblCalStep->setText(QStringLiteral("\n") + voce(5) + QStringLiteral("1"));
            p.LblCalMsg->setText(QStringLiteral("\n\n") + p.Str_TempBassaTaratura + QStringLiteral(" (< 50)"));
            Salva(&p, dir, QStringLiteral("FrmAutotuning-cold") + nome);

            // Phase 1 offering the injector types.
            p.FrmINJMeas->hide();
            p.CmdCalOk->setEnabled(false);
            p.LblCalStep->setText(QStringLiteral("\n") + voce(5) + QStringLiteral("1"));
            p.LblCalMsg->setText(QStringLiteral("\n\n") + p.Str_SelInj);
            p.CaricaSceltaTipoIniettori();
            p.CmdCalStart->hide();
            p.CmdCalOk->hide();
            for (QPushButton* b : p.CmdJet) b->show();
            Salva(&p, dir, QStringLiteral("FrmAutotuning-choice") + nome);
        }
    }
}

// The main window on a 1024 x 768 and on a 1920 x 1080 screen.
const struct {
    const char* nome;
    QSize finestra;
} Finestre[] = {{"1024x768", QSize(1024, 740)}, {"1920x1080", QSize(1920, 1050)}};

TEST(AutotuningShots, TheMainWindowDuringARun) {
    const QString dir = qEnvironmentVariable("AUTOTUNE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set AUTOTUNE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const auto& m : Finestre) {
            live::LiveUnit unit(live::Clock::Virtual);
            QFile paraTun(QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/ParaTun_fast.txt"));
            ASSERT_TRUE(paraTun.open(QIODevice::ReadOnly));
            unit.write("lng/ParaTun.txt", paraTun.readAll());
            unit.write("lng/Dm3.con", QByteArray::number(lingua) + "\r\n");
            ASSERT_TRUE(Lingue.LoadDizionario());
            unit.mapPorts(0, "reducer=70,seed=5,delayms=5");
            unit.start();
            unit.mdi->resize(m.finestra);
            ASSERT_TRUE(unit.waitConnected());
            unit.mdi->frmSchermate->SSTab1->setTab(PaginaTaratura);
            FrmAutotuning* p = unit.mdi->frmAutotuning;
            const QString suffisso = QStringLiteral("-%1-%2").arg(QLatin1String(m.nome), lingua ? "it" : "en");
            OperatoreTaratura op(unit.path("control.txt"), p);
            op.Premi = [&](QPushButton* b) {
                if (b == p->CmdCalOk) Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-result") + suffisso);
                b->click();
            };
            op.Avvia();
            bool campionamento = false, cilindro = false;
            auto guarda = unit.every(100, [&] {
                const QString msg = p->LblCalMsg->text();
                if (!campionamento && ModTaratura::FaseTaratura == 3 && msg.endsWith(Lingue.Voce(65))) {
                    campionamento = true;
                    Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-sampling") + suffisso);
                }
                if (!cilindro && ModTaratura::FaseTaratura == 5 && msg.endsWith(Lingue.Voce(70) + QStringLiteral("2"))) {
                    cilindro = true;
                    Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-calibrating") + suffisso);
                }
            });
            p->CmdCalStart->click();
            bool iniziata = false;
            auto stato = unit.every(20, [&] { iniziata = iniziata || ModMain::StatoComunicazione == StatoTaratura; });
            ASSERT_TRUE(unit.waitFor([&] { return iniziata && ModMain::StatoComunicazione == StatoConnesso; }, 1800));
            EXPECT_EQ(ModTaratura::EsitoTaratura, ModTaratura::TaraturaOk);
            Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-after") + suffisso);
        }
    }
}

// The boxes of a run over the main window: Start with a parameter file cut short, and the window
// closed during a run.
TEST(AutotuningShots, TheBoxesOfARun) {
    const QString dir = qEnvironmentVariable("AUTOTUNE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set AUTOTUNE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    QFile paraTun(QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/ParaTun_fast.txt"));
    ASSERT_TRUE(paraTun.open(QIODevice::ReadOnly));
    const QByteArray intero = paraTun.readAll();
    for (int lingua : {0, 1}) {
        for (const auto& m : Finestre) {
            live::LiveUnit unit(live::Clock::Virtual);
            unit.write("lng/ParaTun.txt", intero.split('\n').mid(0, 10).join('\n'));
            unit.write("lng/Dm3.con", QByteArray::number(lingua) + "\r\n");
            ASSERT_TRUE(Lingue.LoadDizionario());
            unit.mapPorts(0, "reducer=70,seed=5,delayms=5");
            unit.start();
            unit.mdi->move(0, 0);
            unit.mdi->resize(m.finestra);
            ASSERT_TRUE(unit.waitConnected());
            unit.mdi->frmSchermate->SSTab1->setTab(PaginaTaratura);
            FrmAutotuning* p = unit.mdi->frmAutotuning;
            const QString suffisso = QStringLiteral("-%1-%2.png").arg(QLatin1String(m.nome), lingua ? "it" : "en");
            int foto = 0;
            auto box = fake::FotografaBox([&](const QMessageBox& b) {
                ++foto;
                const bool chiusura = ModMain::StatoComunicazione == StatoTaratura;
                return fake::RispostaBox{dir + (chiusura ? QStringLiteral("/box-close-during-run") : QStringLiteral("/box-parameters-cut-short")) + suffisso,
                                         chiusura ? QMessageBox::Ok : QMessageBox::No};
            });
            p->CmdCalStart->click();
            EXPECT_EQ(foto, 1);
            EXPECT_EQ(ModMain::FlagAvviaTaratura, 0);

            unit.write("lng/ParaTun.txt", intero);
            OperatoreTaratura op(unit.path("control.txt"), p);
            op.Avvia();
            op.Programma(3, 300, [&] { unit.mdi->close(); });
            p->CmdCalStart->click();
            ASSERT_TRUE(unit.waitFor([&] { return !unit.mdi->isVisible(); }, 120));
            EXPECT_EQ(foto, 2);
            box.reset();
            prompt::setPresenter(nullptr);
        }
    }
}

// Started again after a run that did not finish, the car running on gas as the run left it: the offer to
// the unit the settings came from (and the question that confirms forgetting them), the box that says they
// were written back (over the general page, which shows the gas valves as the unit then has them), the
// box that names them to another unit, the box of a file that cannot be read, and the pages after they
// were left for later.
TEST(AutotuningShots, TheOfferOfSettingsARunLeftBehind) {
    const QString dir = qEnvironmentVariable("AUTOTUNE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set AUTOTUNE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const auto& m : Finestre) {
            // On the real clock: the window behind the box goes on refreshing as it does for the installer.
            live::LiveUnit unit;
            unit.write("lng/Dm3.con", QByteArray::number(lingua) + "\r\n");
            ASSERT_TRUE(Lingue.LoadDizionario());
            ui::UsaTraduzioniQt(Lingue.IdLingua());   // the boxes' buttons in the language, as the program has them
            unit.mapPorts(0, "reducer=70,seed=5,key=on,rpm=900,fuel=gas");
            unit.start();
            ASSERT_TRUE(unit.waitConnected());
            // Saved as a run saves them: after it changed over to petrol.
            ModBlck::Blocchi[BloccoStato].Val[0] = 0;
            TaraturaSospesa::Salvataggio s{IdentitaDaTabella(), QDateTime::currentDateTime(),
                                           ModBlck::Blocchi[BloccoStato], ModBlck::Blocchi[BloccoConfigurazione],
                                           ModBlck::MappaObd,
                                           TaraturaSospesa::MappaSalvata{ModBlck::MappaCorrezione, ModBlck::ParametriMappa}};
            const QString suffisso = QStringLiteral("-%1-%2.png").arg(QLatin1String(m.nome), lingua ? "it" : "en");
            const QString dimentica = IdentitaCentralina::TestoDimentica();
            struct Scena {
                const char* nome;
                std::array<int32_t, 4> produzione;
                bool danneggiato;
                std::deque<std::pair<QString, fake::RispostaBox>> riquadri;   // each box's picture and answer
                bool lasciate = true;   // left for later at the last box
            };
            const Scena scene[] = {
                {"written back", *s.centralina.produzione, false,
                 {{"offer", {{}, QMessageBox::Yes}}, {"written-back", {{}, QMessageBox::Ok}}}, false},
                {"same unit", *s.centralina.produzione, false,
                 {{"same-unit", {{}, QMessageBox::Ok, dimentica}}, {"forget", {{}, QMessageBox::No}}}},
                {"another unit", {77, 5, 40, 8}, false, {{"another-unit", {{}, QMessageBox::Ok}}}},
                {"damaged", *s.centralina.produzione, true, {{"damaged", {{}, QMessageBox::No}}}},
            };
            for (const Scena& scena : scene) {
                SCOPED_TRACE(scena.nome);
                TaraturaSospesa::Salvataggio salvate = s;
                salvate.centralina.produzione = scena.produzione;
                QString errore;
                ASSERT_TRUE(TaraturaSospesa::Scrivi(salvate, errore));
                const QString path = TaraturaSospesa::Path(salvate.centralina);
                if (scena.danneggiato) {
                    QFile f(path);
                    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
                    const QByteArray testo = f.readAll();
                    f.resize(0);
                    f.seek(0);
                    f.write(testo.left(testo.indexOf("MappaCorrezione=")));   // cut short
                }
                auto attesi = scena.riquadri;
                QStringList foto;
                auto box = fake::FotografaBox([&](const QMessageBox&) {
                    if (attesi.empty()) return fake::RispostaBox{QString(), QMessageBox::Ok};
                    auto [nome, risposta] = attesi.front();
                    attesi.pop_front();
                    foto << nome;
                    risposta.foto = dir + QStringLiteral("/box-unfinished-run-") + nome + suffisso;
                    return risposta;
                });
                unit.restart();
                unit.mdi->move(0, 0);
                unit.mdi->resize(m.finestra);
                ASSERT_TRUE(unit.waitFor([&] { return attesi.empty(); }, 60));
                EXPECT_EQ(foto.size(), int(scena.riquadri.size()));
                box.reset();
                prompt::setPresenter(nullptr);
                // Left for later: every page says so, and at Start the page says why nothing started.
                if (scena.lasciate && scena.produzione == *s.centralina.produzione) {
                    const QString quale = scena.danneggiato ? QStringLiteral("-damaged") : QString();
                    unit.mdi->frmSchermate->SSTab1->setTab(0);
                    unit.waitFor([] { return false; }, 0.3);
                    Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-strip") + quale + suffisso.chopped(4));
                    unit.prompts->answers = {prompt::Answer::No};
                    prompt::setPresenter([p = unit.prompts](const prompt::Box& b) { return p->next(b); });
                    unit.mdi->frmSchermate->SSTab1->setTab(PaginaTaratura);
                    unit.mdi->frmAutotuning->CmdCalStart->click();
                    unit.waitFor([] { return false; }, 0.3);
                    Salva(unit.mdi.get(), dir, QStringLiteral("MDIFrm-start-left-for-later") + quale + suffisso.chopped(4));
                    prompt::setPresenter(nullptr);
                }
                QFile::remove(path);
            }
        }
    }
}

}  // namespace
