// The logger page in the main window, driven by clicks, keys and the main window's ticks: recording,
// the button table, saving and opening logs with their companion files, the faults the page mends
// (unsaved recordings, busy request slot, stop by code, the state a saved log is drawn in, set-up
// files that cannot be written or read whole), the trace controls, the cursor and the scroll bar.
#include "LoggerFixture.h"
#include "LoggerSupport.h"
#include "comm/ConfigFile.h"
#include "comm/FileNotices.h"
#include "link/ModBlck.h"
#include "pages/logger/ModOscillo.h"
#include "pages/service/FrmFirmware.h"
#include "platform/UserPrompt.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"
#include "ui/Geometry.h"
#include "ui/ImageBox.h"
#include "support/ScrollBarParts.h"
#include "support/Screens.h"
#include "ui/Shape.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QListWidget>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <gtest/gtest.h>

using namespace loggertest;
using ModBlck::StatoLogger;

namespace {

class LoggerPageTest : public LoggerPage {
protected:
    // Run, a few polled frames, Stop.
    void Registra(int frames) {
        Clicca(page->OptRun[0]);
        ASSERT_EQ(StatoLogger, 1);
        for (int i = 0; i < frames; ++i) {
            DatiVivi({{37, 1}, {32, 5000}, {15, 2000 + 100 * i}, {33, 1000 + i}});
            Tick();
        }
        Clicca(page->OptRun[1]);
        ASSERT_EQ(StatoLogger, 2);
    }
    bool Abilitato(QWidget* w) const { return w->isEnabled(); }
    // How many pixels of the plot have this colour.
    int Pixel(uint32_t colore) const {
        const QImage& img = page->Pct->Immagine();
        const QRgb c = geom::colour(colore).rgb();
        int n = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x)
                if (img.pixel(x, y) == c) ++n;
        return n;
    }
    // Whether the plot has this colour in column x within a row of y (pixels).
    bool Vicino(int x, double y, QRgb c) const {
        const QImage& img = page->Pct->Immagine();
        for (int r = static_cast<int>(y) - 1; r <= static_cast<int>(y) + 1; ++r)
            if (r >= 0 && r < img.height() && img.pixel(x, r) == c) return true;
        return false;
    }
    // Picks row `riga` of the open quantity list with the mouse.
    void ScegliGrandezza(int riga) {
        QCoreApplication::processEvents();
        QListWidgetItem* item = page->LstVar->item(riga);
        ASSERT_NE(item, nullptr);
        Clicca(page->LstVar->viewport(), Qt::LeftButton, page->LstVar->visualItemRect(item).center());
    }
    QString Log(const char* nome) const { return root.filePath(QStringLiteral("Kest/Acquisizioni/") + QLatin1String(nome)); }
    // The box that says a log was opened with the configuration saved beside it.
    static QString Aperto(const QString& log) {
        return FileNotices::Messaggio(FileNotices::Testo::LogConConfigurazione)
            .arg(QDir::toNativeSeparators(log), QDir::toNativeSeparators(log + QStringLiteral(".var")));
    }
};

TEST_F(LoggerPageTest, RunAndStopFollowTheButtonTable) {
    EXPECT_EQ(StatoLogger, 0);
    EXPECT_TRUE(page->OptRun[1]->isChecked());
    EXPECT_FALSE(Abilitato(page->CmdSaveLogOsc));
    EXPECT_TRUE(page->CmdEsporta->isHidden());

    Clicca(page->OptRun[0]);
    EXPECT_EQ(StatoLogger, 1);
    for (QWidget* w : {static_cast<QWidget*>(page->CmdNext), static_cast<QWidget*>(page->CmdPrev),
                       static_cast<QWidget*>(page->CmdZin), static_cast<QWidget*>(page->CmdZOut),
                       static_cast<QWidget*>(page->CmdSaveLogOsc), static_cast<QWidget*>(page->CmdOpen)})
        EXPECT_FALSE(Abilitato(w));
    EXPECT_TRUE(page->ScrlTime->isHidden());
    for (QWidget* w : {static_cast<QWidget*>(page->CmdReset), static_cast<QWidget*>(page->CmdUp),
                       static_cast<QWidget*>(page->CmdZoomIn)})
        EXPECT_TRUE(Abilitato(w));

    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 5) << "every poll of the live block is recorded";

    Clicca(page->OptRun[1]);
    EXPECT_EQ(StatoLogger, 2);
    EXPECT_TRUE(Abilitato(page->CmdSaveLogOsc));
    EXPECT_TRUE(Abilitato(page->CmdOpen));
    EXPECT_FALSE(Abilitato(page->CmdNext));
    EXPECT_TRUE(page->ScrlTime->isHidden());
    Tick();
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 5);
}

TEST_F(LoggerPageTest, RunOverAnUnsavedRecordingAsksFirst) {
    Registra(4);
    prompts->answers = {prompt::Answer::No};
    Clicca(page->OptRun[0]);
    ASSERT_EQ(Box(Messaggio(5)), 1);
    EXPECT_EQ(prompts->shown.back().buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(StatoLogger, 2);
    EXPECT_TRUE(page->OptRun[1]->isChecked());
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 4);
    EXPECT_TRUE(Abilitato(page->CmdSaveLogOsc));
    EXPECT_TRUE(Abilitato(page->CmdOpen));

    prompts->answers = {prompt::Answer::Yes};
    Clicca(page->OptRun[0]);
    EXPECT_EQ(StatoLogger, 1);
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 0);
}

// Closing the program asks the question Run and Open ask while a recording is not saved, running
// or stopped; No keeps the program open with the recording and the buttons as they were.
TEST_F(LoggerPageTest, ClosingTheProgramOverAnUnsavedRecordingAsksFirst) {
    using prompt::Answer;
    struct Caso {
        const char* nome;
        int stato;   // 1 recording, 2 stopped, 0 saved
        Answer risposta;
        bool chiude;
    };
    const Caso casi[] = {
        {"recording, No", 1, Answer::No, false}, {"stopped, No", 2, Answer::No, false},
        {"recording, Yes", 1, Answer::Yes, true}, {"stopped, Yes", 2, Answer::Yes, true},
        {"saved: nothing to ask", 0, Answer::No, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ModMain::FlagUscita = 0;
        prompts->answers = {Answer::Yes};   // Run over the previous case's recording, when one is held
        Clicca(page->OptRun[0]);
        Tick();
        Tick();
        if (c.stato != 1) Clicca(page->OptRun[1]);
        if (c.stato == 0) {
            Scegli(Log("kept.vfl"));
            Clicca(page->CmdSaveLogOsc);
            ModMain::RichiestaPendente = RicNessuna;
        }
        ASSERT_EQ(StatoLogger, c.stato);
        const int32_t trame = ModBlck::NumTrameRegistrate();
        const bool salvabile = Abilitato(page->CmdSaveLogOsc);
        prompts->shown.clear();
        prompts->answers = {c.risposta};

        mdi->close();
        EXPECT_EQ(Box(Messaggio(5)), c.stato == 0 ? 0 : 1);
        if (c.stato != 0) { EXPECT_EQ(prompts->shown.back().buttons, prompt::Buttons::YesNo); }
        EXPECT_EQ(ModMain::FlagUscita, c.chiude ? 1 : 0);
        EXPECT_TRUE(mdi->isVisible()) << "the program itself unloads at its next tick";
        if (c.chiude) continue;
        EXPECT_EQ(StatoLogger, c.stato);
        EXPECT_EQ(ModBlck::NumTrameRegistrate(), trame);
        EXPECT_TRUE(page->OptRun[c.stato == 1 ? 0 : 1]->isChecked());
        EXPECT_EQ(Abilitato(page->CmdSaveLogOsc), salvabile);
        Tick();
        EXPECT_EQ(ModBlck::NumTrameRegistrate(), trame + (c.stato == 1 ? 1 : 0)) << "a running recording goes on";
    }
    ModMain::FlagUscita = 0;
}

// The main window going unconnected while the page records: selecting the page again selects Stop
// by code, and that runs the Stop handling, so saving is possible.
TEST_F(LoggerPageTest, StopSelectedByTheMainWindowStopsTheRecording) {
    Clicca(page->OptRun[0]);
    Tick();
    Tick();
    ModMain::FlagLavoraScollegato = 1;
    Tick();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    mdi->SelezioneScheda(PaginaGenerale);
    mdi->SelezioneScheda(PaginaLogger);
    EXPECT_TRUE(page->OptRun[1]->isChecked());
    EXPECT_FALSE(Abilitato(page->OptRun[0]));
    EXPECT_EQ(StatoLogger, 2);
    EXPECT_TRUE(Abilitato(page->CmdSaveLogOsc));
    EXPECT_TRUE(Abilitato(page->CmdOpen));

    // Saved while unconnected: the log and its table, and no configuration asked for.
    const QString p = Log("offline.vfl");
    Scegli(p);
    Clicca(page->CmdSaveLogOsc);
    EXPECT_TRUE(QFile::exists(p));
    EXPECT_TRUE(QFile::exists(p + ".csv"));
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(LoggerPageTest, SavingWritesTheLogItsTableAndAsksForTheConfiguration) {
    Registra(30);
    const QString p = Log("run1.vfl");
    Scegli(p);
    bool barraVista = false;   // the writer lets the message loop run: the bar shows meanwhile
    QTimer::singleShot(0, [&] { barraVista = page->LblBarra->isVisible() && page->ShpBarra->isVisible(); });
    EXPECT_TRUE(page->ScrlTime->isHidden()) << "nothing to scroll before a log is shown";
    Clicca(page->CmdSaveLogOsc);
    EXPECT_TRUE(barraVista);
    EXPECT_FALSE(page->LblBarra->isVisible());
    ASSERT_TRUE(QFile::exists(p));
    EXPECT_EQ(ModMain::FileLogger, p);
    const QList<QByteArray> csv = LeggiFile(p + ".csv").split('\n');
    ASSERT_EQ(csv.size(), 31) << "header, 29 samples, final line end";
    EXPECT_TRUE(csv[0].startsWith("Time,Petrol time inj. 1,Gas time inj. 1,"));
    EXPECT_EQ(NumCampioni(page->Campioni), 29);
    EXPECT_EQ(page->Campioni[1], 2100) << "the second frame's petrol time";

    // The first page is drawn as a log: grid labels, paging, cursor on the page's positions.
    EXPECT_EQ(StatoLogger, 0);
    ASSERT_FALSE(page->LblRifTempo.empty());
    EXPECT_TRUE(page->LblRifTempo[0]->isVisible());
    EXPECT_EQ(page->LblRifTempo[0]->text(), QStringLiteral("0s"));
    EXPECT_GT(page->PosizioniPagina.size(), 1u);
    EXPECT_FALSE(Abilitato(page->CmdSaveLogOsc));
    for (QWidget* w : {static_cast<QWidget*>(page->CmdPrev), static_cast<QWidget*>(page->CmdZin),
                       static_cast<QWidget*>(page->CmdZOut)})
        EXPECT_TRUE(Abilitato(w));
    EXPECT_TRUE(page->ScrlTime->isVisible());

    EXPECT_EQ(ModMain::RichiestaPendente, RicSalvaFile);
    EXPECT_EQ(ModMain::FileDaSalvare, p + ".var");
    Tick();
    EXPECT_TRUE(QFile::exists(p + ".var"));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("run1.vfl.var: the configuration of the control unit")))
        << prompts->shown[0].text.toStdString();
}

TEST_F(LoggerPageTest, ACancelledSaveIsSilentAndAFailedOneSaysSo) {
    Registra(3);
    Scegli(QString());
    Clicca(page->CmdSaveLogOsc);
    EXPECT_EQ(StatoLogger, 2);
    EXPECT_TRUE(Abilitato(page->CmdSaveLogOsc));
    EXPECT_TRUE(prompts->shown.empty());

    Scegli(root.filePath(QStringLiteral("no/such/folder/run.vfl")));
    Clicca(page->CmdSaveLogOsc);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.startsWith(Messaggio(6).section(QLatin1Char('"'), 0, 0)));
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("run.vfl")));
    EXPECT_EQ(StatoLogger, 2) << "the recording can be saved again";
    EXPECT_TRUE(Abilitato(page->CmdSaveLogOsc));
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

TEST_F(LoggerPageTest, AConfigurationThatCannotBeAskedForIsReported) {
    Registra(3);
    ModMain::FileDaSalvare = QStringLiteral("another page's file.var");
    ModMain::RichiediComando(RicSalvaFile);
    Scegli(Log("busy.vfl"));
    Clicca(page->CmdSaveLogOsc);
    EXPECT_TRUE(QFile::exists(Log("busy.vfl")));
    EXPECT_EQ(Box(Messaggio(9)), 1);
    EXPECT_EQ(ModMain::FileDaSalvare, QStringLiteral("another page's file.var")) << "the waiting save keeps its file";
}

TEST_F(LoggerPageTest, OpeningWaitsForAnotherPagesRequestThenLoadsTheConfigurationUnconnected) {
    const QString p = Log("old.vfl");
    ScriviLog(p, 400, true);
    // Another page's edit waits in the slot when the log is chosen.
    ModBlck::ModificheBlocco3 = {{5, 1, 0}};
    ModMain::RichiediComando(RicScriviBlocco3);
    link->clearRecording();
    Scegli(p);
    Clicca(page->CmdOpen);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
    EXPECT_EQ(ModMain::FlagLavoraScollegato, 0);
    EXPECT_FALSE(Abilitato(page->CmdOpen));

    Tick();   // the edit is written to the unit
    bool scritto = false;
    for (const ByteString& f : link->unitFrames())
        if (f.size() > 3 && static_cast<uint8_t>(f[3]) == EcuScriviBlocco3) scritto = true;
    EXPECT_TRUE(scritto);
    ASSERT_TRUE(Attendi([] { return ModMain::FlagLavoraScollegato == 1; }));
    EXPECT_EQ(ModMain::RichiestaPendente, RicCaricaFile);
    EXPECT_EQ(ModMain::FileDaCaricare, p + ".var");
    EXPECT_FALSE(Abilitato(page->OptRun[0]));
    EXPECT_FALSE(Abilitato(page->OptRun[1]));

    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    // What was opened is said once the log is shown: the log, with the configuration beside it.
    EXPECT_EQ(Box(Lingue.Voce(85)), 0);
    EXPECT_EQ(Box(Aperto(p)), 1);
    EXPECT_EQ(NumCampioni(page->Campioni), 400);
    EXPECT_EQ(StatoLogger, 0);
    EXPECT_EQ(page->TempoInizioPagina, 50);
    EXPECT_TRUE(page->LblRifTempo[0]->isVisible());
    EXPECT_TRUE(Abilitato(page->CmdNext)) << "20 s of samples are more than a page";
}

TEST_F(LoggerPageTest, OpeningGivesUpWhenTheSlotStaysBusy) {
    const QString p = Log("old.vfl");
    ScriviLog(p, 5, true);
    page->AttesaMassimaRichiesta_ms = 150;
    ModMain::RichiediComando(RicLeggiBlocco3);
    Scegli(p);
    Clicca(page->CmdOpen);
    ASSERT_TRUE(Attendi([&] { return Box(Messaggio(10)) == 1; }));
    EXPECT_EQ(ModMain::RichiestaPendente, RicLeggiBlocco3);
    EXPECT_EQ(ModMain::FlagLavoraScollegato, 0);
    EXPECT_EQ(ModMain::FlagApriFileLogger, 0);
    EXPECT_TRUE(Abilitato(page->CmdOpen));
    EXPECT_TRUE(Abilitato(page->OptRun[0]));
}

TEST_F(LoggerPageTest, ALogWithoutItsConfigurationIsOpenedAfterOneMessage) {
    const QString p = Log("bare.vfl");
    ScriviLog(p, 10, false);
    Apri(p);
    EXPECT_EQ(Box(Lingue.VoceSezione(QStringLiteral("[Frm_Logger]"), 14)), 1);
    EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    EXPECT_EQ(NumCampioni(page->Campioni), 10);
    EXPECT_FALSE(Abilitato(page->CmdNext)) << "half a second fits one page";
}

// A log cut in the middle of a record is opened with what comes before the cut, and said so once:
// the file, that it ends early, how many samples and seconds are shown. A whole log says nothing.
TEST_F(LoggerPageTest, ALogCutInsideARecordIsOpenedWithAWordOnWhatWasKept) {
    const QString p = Log("cut.vfl");
    ScriviLog(p, 100, true);
    const QByteArray intero = LeggiFile(p);
    const qsizetype taglio = intero.indexOf("4050 R ") + 20;   // inside the reply of the 81st record
    ScriviFile(p, intero.left(taglio));
    Apri(p);
    const QString troncato = Messaggio(21).arg(QDir::toNativeSeparators(p)).arg(80).arg(QStringLiteral("4"));
    // The same box says what the pages show beside the log.
    const QString atteso = troncato + QStringLiteral("\n\n") + Aperto(p);
    ASSERT_EQ(Box(atteso), 1) << (prompts->shown.empty() ? std::string() : prompts->shown.back().text.toStdString());
    EXPECT_EQ(prompts->shown.back().icon, prompt::Icon::Warning);
    EXPECT_TRUE(troncato.contains(QStringLiteral("ends early")));
    EXPECT_EQ(NumCampioni(page->Campioni), 80);

    prompts->shown.clear();
    ScriviFile(p, intero);
    Apri(p);
    for (const prompt::Box& b : prompts->shown) EXPECT_FALSE(b.text.contains(QStringLiteral("ends early"))) << b.text.toStdString();
    EXPECT_EQ(NumCampioni(page->Campioni), 100);
}

// Another kind of file chosen as a log is said to be none, and nothing changes: the unit stays connected,
// no configuration is loaded, and the recording held is kept without a question.
TEST_F(LoggerPageTest, AFileThatIsNoLogIsRefusedAndNothingChanges) {
    Registra(3);
    const int32_t trame = ModBlck::NumTrameRegistrate();
    const QString configurazione = Radice(QStringLiteral("Kest/ConfigLPG/cliente.var"));
    ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(configurazione), ConfigFile::Esito::Riuscito);
    struct Caso {
        const char* nome;
        QString path;
        QByteArray contenuto;   // written there, unless it is the configuration file itself
    };
    const Caso casi[] = {
        {"random bytes", Log("rumore.vfl"), ByteCasuali()},
        {"an empty file", Log("vuoto.vfl"), QByteArray()},
        {"a configuration file", configurazione, QByteArray()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        if (c.path != configurazione) ScriviFile(c.path, c.contenuto);
        prompts->shown.clear();
        Scegli(c.path);
        Clicca(page->CmdOpen);
        Tick();
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text,
                  FileNotices::Messaggio(FileNotices::Testo::NonUnLogNonAperto).arg(QDir::toNativeSeparators(c.path)));
        EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        EXPECT_EQ(ModMain::FlagApriFileLogger, 0);
        EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
        EXPECT_EQ(StatoLogger, 2);
        EXPECT_EQ(ModBlck::NumTrameRegistrate(), trame);
        EXPECT_TRUE(Abilitato(page->CmdSaveLogOsc));
        EXPECT_TRUE(Abilitato(page->OptRun[0]));
    }
}

// The title names only a file read as a log. Over a log shown, a file that is none (a table of samples) is
// refused at the button, or found to be none only when it is read: while its box is open, and after, the title
// does not name it. A log chosen instead is named once it has been read.
TEST_F(LoggerPageTest, TheTitleNamesOnlyAFileReadAsALog) {
    const QString mostrato = Log("drive.vfl");
    ScriviLog(mostrato, 10, true);
    const QByteArray tabella = "Time,RPM\r\n50,800\r\n";
    const QString senzaFile = Lingue.Voce(0) + VersioneProgramma + Lingue.Voce(7);
    const struct {
        const char* nome;
        const char* file;
        bool logAllaScelta, logAllaLettura;
        FileNotices::Testo rifiuto;
        QString titolo;   // while the box is open (if any) and after
    } casi[] = {
        {"refused at the button", "drive1.vfl.csv", false, false, FileNotices::Testo::NonUnLogNonAperto,
         senzaFile + QStringLiteral(" [drive.vfl] ")},
        {"found to be none when read", "drive1.vfl.csv", true, false, FileNotices::Testo::NonUnLogNessunCampione, senzaFile},
        {"a log", "drive1.vfl", true, true, {}, senzaFile + QStringLiteral(" [drive1.vfl] ")},
    };
    // Each box as it is shown, with the title of the main window behind it.
    std::vector<std::pair<QString, QString>> titoli;
    prompt::setPresenter([&, p = prompts](const prompt::Box& b) {
        titoli.emplace_back(b.text, mdi->windowTitle());
        return p->next(b);
    });
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Apri(mostrato);
        ASSERT_TRUE(mdi->windowTitle().endsWith(QStringLiteral(" [drive.vfl] "))) << mdi->windowTitle().toStdString();
        const QString path = Log(c.file);
        if (c.logAllaScelta) ScriviLog(path, 10, false);
        else ScriviFile(path, tabella);
        titoli.clear();
        Scegli(path);
        Clicca(page->CmdOpen);
        if (!c.logAllaLettura) ScriviFile(path, tabella);
        Tick();
        if (!c.logAllaLettura) {
            const QString rifiuto = FileNotices::Messaggio(c.rifiuto).arg(QDir::toNativeSeparators(path));
            const auto box = std::find_if(titoli.begin(), titoli.end(), [&](const auto& t) { return t.first == rifiuto; });
            ASSERT_NE(box, titoli.end());
            EXPECT_EQ(box->second.toStdString(), c.titolo.toStdString());
        }
        EXPECT_EQ(mdi->windowTitle().toStdString(), c.titolo.toStdString());
    }
}

// The labels read the log shown: one with no sample to read, or a file that is none by the time it is
// read, leaves no value of the log shown before under them.
TEST_F(LoggerPageTest, ALogWithoutSamplesLeavesNoValueOfThePreviousOneOnTheLabels) {
    const QString prima = Log("prima.vfl"), dopo = Log("dopo.vfl");
    ScriviLog(prima, 10, false);
    struct Caso {
        const char* nome;
        QByteArray contenuto;   // of the file by the time it is read
        bool log;
    };
    const Caso casi[] = {
        {"a log of one frame: its header only", "0 TimerApi_uSec 1000 Now x\r\n", true},
        {"random bytes in place of the log chosen", ByteCasuali(), false},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Apri(prima);
        page->AggiornaCursore(400);
        ASSERT_TRUE(page->LblSignal[0]->text().contains(QStringLiteral("\r\n"))) << "a value under the name";
        ASSERT_FALSE(page->LblTime->text().isEmpty());

        ScriviLog(dopo, 10, false);
        prompts->shown.clear();
        Scegli(dopo);
        Clicca(page->CmdOpen);
        ScriviFile(dopo, c.contenuto);
        Tick();
        EXPECT_EQ(NumCampioni(page->Campioni), 0);
        for (int k = 0; k < logger::NumTracce; ++k) {
            const TracciaOscillo& t = page->TracceOscillo[k];
            EXPECT_EQ(page->LblSignal[k]->text(), t.Visibile ? logger::TestoNomeZoom(t) : QString()) << k;
        }
        EXPECT_TRUE(page->LblTime->text().isEmpty()) << page->LblTime->text().toStdString();
        const QString nessuno =
            FileNotices::Messaggio(FileNotices::Testo::NonUnLogNessunCampione).arg(QDir::toNativeSeparators(dopo));
        EXPECT_EQ(Box(nessuno), c.log ? 0 : 1);
    }
}

// A box without a title of its own carries the program's name in the language chosen last, also after
// a change there and back in one run.
TEST_F(LoggerPageTest, ABoxWithoutATitleOfItsOwnIsTitledInTheLanguageChosenLast) {
    const QString titoloPrima = prompt::applicationTitle();
    const QString p = Log("rumore.vfl");
    ScriviFile(p, ByteCasuali());
    for (int lingua : {1, 0}) {
        SCOPED_TRACE(lingua);
        mdi->frmFirmware->OptLng_Click(lingua);
        prompts->shown.clear();
        Scegli(p);
        Clicca(page->CmdOpen);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].title, Lingue.VoceDizionario(lingua, 0));
    }
    EXPECT_EQ(prompts->shown[0].title, QStringLiteral("Gas Injection Setup"));
    prompt::setApplicationTitle(titoloPrima);
}

TEST_F(LoggerPageTest, OpeningOverAnUnsavedRecordingAsksFirst) {
    Registra(3);
    const QString p = Log("old.vfl");
    ScriviLog(p, 5, true);
    prompts->answers = {prompt::Answer::No};
    Scegli(p);
    Clicca(page->CmdOpen);
    EXPECT_EQ(Box(Messaggio(5)), 1);
    EXPECT_EQ(ModMain::FlagApriFileLogger, 0);
    EXPECT_EQ(StatoLogger, 2);
    EXPECT_TRUE(Abilitato(page->OptRun[0]));
}

TEST_F(LoggerPageTest, PagingZoomAndCursorOnAnOpenedLog) {
    const QString p = Log("long.vfl");
    ScriviLog(p, 400, false);
    Apri(p);
    const int32_t limite = page->LimiteDestroPagina;
    ASSERT_GT(limite, 1150);

    Clicca(page->CmdNext);
    const int32_t inizio = (static_cast<int32_t>(std::lround(limite / 2.0)) + 50) / 1000 * 1000;
    EXPECT_EQ(page->TempoInizioPagina, inizio);
    EXPECT_EQ(page->Campioni[static_cast<size_t>(page->IndiceInizioPagina)], inizio + 50);
    EXPECT_EQ(page->ScrlTime->value(), page->IndiceInizioPagina / 90);
    Clicca(page->CmdPrev);
    EXPECT_EQ(page->TempoInizioPagina, 50);
    EXPECT_EQ(page->IndiceInizioPagina, 0);

    // The cursor follows the mouse: the sample held under it, in the traces' units.
    const int xPx = geom::px(150 + 1000);   // one second into the page: sample 20 is held there
    Muovi(page->Pct, QPoint(xPx, 40));
    const double x = geom::twips(xPx);
    EXPECT_EQ(page->Pct->CursoreX(), x);
    const int s = static_cast<int>((x - 150) / 50) + 1;   // held from the previous sample's x to its own
    EXPECT_EQ(page->LblSignal[0]->text(),
              QStringLiteral("Petrol time inj. 1 [x150]\r\n%1 ms").arg(page->Campioni[static_cast<size_t>(9 * s + 1)] / 1000.0));
    EXPECT_EQ(page->LblTime->text(), QStringLiteral("Time: 0'%1\"%2").arg(static_cast<int>(x - 150) / 1000).arg(static_cast<int>(x - 150) % 1000));
    Muovi(page->Pct, QPoint(2, 40));   // left of the margin: nothing changes
    EXPECT_EQ(page->Pct->CursoreX(), x);

    for (int i = 0; i < 3; ++i) Clicca(page->CmdZin);
    EXPECT_EQ(page->ScalaTempi, 10);
    EXPECT_FALSE(Abilitato(page->CmdZin));
    EXPECT_EQ(page->LblRifTempo[1]->text(), QStringLiteral("+10s"));
    for (int i = 0; i < 3; ++i) Clicca(page->CmdZOut);
    EXPECT_EQ(page->ScalaTempi, 100);
    EXPECT_FALSE(Abilitato(page->CmdZOut));
    EXPECT_TRUE(Abilitato(page->CmdZin));
}

// The scroll bar: dragging the thumb shows the time there and starts the page there on release;
// an arrow pages forwards; a key held down pages once per repeat.
TEST_F(LoggerPageTest, TheScrollBarDragsPagesAndShowsTheTime) {
    const QString p = Log("long.vfl");
    ScriviLog(p, 2000, false);
    Apri(p);
    QScrollBar* bar = page->ScrlTime;
    ASSERT_EQ(bar->maximum(), 199);

    const QRect thumb = testsupport::ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = testsupport::ScrollBarPart(bar, QStyle::SC_ScrollBarGroove);
    Premi(bar, Qt::LeftButton, thumb.center());
    const QPoint meta(thumb.center().x() + groove.width() / 4, thumb.center().y());
    {
        QMouseEvent e(QEvent::MouseMove, meta, bar->mapToGlobal(meta), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    }
    const int valore = bar->sliderPosition();
    ASSERT_GT(valore, 20);
    EXPECT_TRUE(page->LblTempoScroll->isVisible());
    const int32_t sec = page->Campioni[static_cast<size_t>(valore * 90)] / 1000;
    EXPECT_EQ(page->LblTempoScroll->text(), QStringLiteral("0'%1").arg(sec / 60, 2, 10, QLatin1Char('0')));
    Rilascia(bar, Qt::LeftButton, meta);
    EXPECT_FALSE(page->LblTempoScroll->isVisible());
    EXPECT_EQ(page->IndiceInizioPagina, valore * 90);
    EXPECT_EQ(page->TempoInizioPagina, page->Campioni[static_cast<size_t>(valore * 90)]);

    // An arrow click pages forwards as Next does.
    const int32_t prima = page->TempoInizioPagina;
    const QRect freccia = testsupport::ScrollBarPart(bar, QStyle::SC_ScrollBarAddLine);
    Clicca(bar, Qt::LeftButton, freccia.center());
    EXPECT_GT(page->TempoInizioPagina, prima);
    EXPECT_EQ(page->TempoInizioPagina % 1000, 0);

    // A held key: each press, auto-repeated ones too, pages once; the release hides the time.
    const int32_t daTastiera = page->TempoInizioPagina;
    Tasto(bar, QEvent::KeyPress, Qt::Key_Right);
    const int32_t dopoUno = page->TempoInizioPagina;
    EXPECT_GT(dopoUno, daTastiera);
    Tasto(bar, QEvent::KeyRelease, Qt::Key_Right, true);
    Tasto(bar, QEvent::KeyPress, Qt::Key_Right, true);
    EXPECT_GT(page->TempoInizioPagina, dopoUno);
    Tasto(bar, QEvent::KeyRelease, Qt::Key_Right);
    EXPECT_FALSE(page->LblTempoScroll->isVisible());
}

// The thumb dragged to the end of the bar starts the page at the last step of the log.
TEST_F(LoggerPageTest, DraggingTheThumbToTheEndShowsTheEndOfTheLog) {
    const QString p = Log("end.vfl");
    ScriviLog(p, 2006, false);
    Apri(p);
    QScrollBar* bar = page->ScrlTime;
    const QRect thumb = testsupport::ScrollBarPart(bar, QStyle::SC_ScrollBarSlider);
    const QRect groove = testsupport::ScrollBarPart(bar, QStyle::SC_ScrollBarGroove);
    const QPoint fine(groove.right() + 40, thumb.center().y());
    Premi(bar, Qt::LeftButton, thumb.center());
    {
        QMouseEvent e(QEvent::MouseMove, fine, bar->mapToGlobal(fine), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(bar, &e);
    }
    ASSERT_EQ(bar->sliderPosition(), bar->maximum());
    EXPECT_TRUE(page->LblTempoScroll->isVisible());
    Rilascia(bar, Qt::LeftButton, fine);
    EXPECT_EQ(page->IndiceInizioPagina, 2000 * 9) << "the page starts at the last step, sample 2000 of 2006";
    EXPECT_EQ(page->TempoInizioPagina, 50 + 50 * 2000);
    EXPECT_EQ(page->LblRifTempo[0]->text(), QStringLiteral("100s"));
    EXPECT_FALSE(Abilitato(page->CmdNext)) << "the page reaches the end of the samples";
}

TEST_F(LoggerPageTest, ARightClickOpensTheQuantityListAndEscClosesIt) {
    const QString p = Log("old.vfl");
    ScriviLog(p, 40, false);
    Apri(p);
    Premi(page->LblSignal[2], Qt::RightButton);
    EXPECT_EQ(page->TracciaSelezionata, 2);
    ASSERT_TRUE(page->LstVar->isVisible());
    EXPECT_EQ(page->LstVar->currentItem()->text(), page->TracceOscillo[2].Nome);
    EXPECT_EQ(page->LstVar->y(), page->LblSignal[2]->y());
    EXPECT_EQ(page->TracceOscillo[2].IdGrandezza, 33) << "opening the list binds nothing";
    Tasto(page->LstVar, QEvent::KeyPress, Qt::Key_Escape);
    Tasto(page->LstVar, QEvent::KeyRelease, Qt::Key_Escape);
    EXPECT_FALSE(page->LstVar->isVisible());

    // Choosing another quantity binds it, saves the set-up and reads the shown log again.
    Premi(page->LblSignal[2], Qt::RightButton);
    int riga = -1;
    for (int i = 0; i < page->LstVar->count(); ++i)
        if (page->LstVar->item(i)->text() == QStringLiteral("Engine speed")) riga = i;
    ASSERT_GE(riga, 0);
    ScegliGrandezza(riga);
    EXPECT_FALSE(page->LstVar->isVisible());
    EXPECT_EQ(page->TracceOscillo[2].IdGrandezza, 32);
    EXPECT_EQ(page->LblSignal[2]->text(), QStringLiteral("Engine speed"));
    EXPECT_EQ(page->Campioni[3], 3000) << "trace 2 now carries the engine speed: 15,000,000 / 5000";
    EXPECT_TRUE(LeggiFile(ModMain::PathOsciSetUp).contains("[Var]\r\n 2 \r\n 32 \r\n"));
}

// A quantity chosen while a large log is being read: the read starts again with it, or an opening
// asked for meanwhile follows the read under way; the samples shown are always those of the
// quantities the labels name, read from the log shown.
class LoggerLoadingRace : public LoggerPageTest {
protected:
    // Runs `azione` once, as a person would act, when a read of a log next shows its progress bar.
    std::unique_ptr<QTimer> DuranteLaLettura(std::function<void()> azione) {
        auto t = std::make_unique<QTimer>();
        t->setInterval(0);
        QTimer* timer = t.get();
        QObject::connect(timer, &QTimer::timeout, [this, timer, azione] {
            if (!page->LblBarra->isVisible()) return;
            timer->stop();
            azione();
        });
        t->start();
        return t;
    }
    // Picks, with the mouse, quantity `elemento` for trace `k` from the list a right click opens.
    void ScegliPerTraccia(int k, int elemento) {
        Premi(page->LblSignal[k], Qt::RightButton);
        int riga = -1;
        for (int i = 0; i < static_cast<int>(page->ListaGrandezze.size()); ++i)
            if (page->ListaGrandezze[static_cast<size_t>(i)].Id == elemento) riga = i;
        ASSERT_GE(riga, 0);
        ScegliGrandezza(riga);
    }
    // The labels name the quantities asked for, and the samples are the log's, read for them.
    void SamplesBelongToTheNames(const QString& log, std::initializer_list<std::pair<int, int>> scelte) {
        for (auto [k, elemento] : scelte) {
            EXPECT_EQ(page->TracceOscillo[k].IdGrandezza, elemento) << "trace " << k;
            EXPECT_TRUE(page->LblSignal[k]->text().startsWith(page->TracceOscillo[k].Nome)) << "trace " << k;
        }
        EXPECT_EQ(ModMain::FileLogger, log);
        CampioniLogger atteso;
        ModOscillo::CaricaFileLogger(atteso, log, {page->TracceOscillo.begin(), page->TracceOscillo.end()}, {});
        ASSERT_GT(NumCampioni(atteso), 0);
        EXPECT_TRUE(page->Campioni == atteso) << "samples of another quantity or another log";
        EXPECT_EQ(page->TempoInizioPagina, atteso[0]);
        EXPECT_EQ(page->ScrlTime->maximum(), logger::MassimoScroll(atteso));
    }
};

TEST_F(LoggerLoadingRace, AQuantityChosenWhileALogIsOpenedIsTheOneShown) {
    const QString p = Log("eight-hours.vfl");
    ScriviLog(p, 6000, false);
    const auto mano = DuranteLaLettura([this] { ScegliPerTraccia(0, 33); });
    Apri(p);
    EXPECT_FALSE(page->LblBarra->isVisible());
    SamplesBelongToTheNames(p, {{0, 33}});
    EXPECT_TRUE(Abilitato(page->Frame1));
}

TEST_F(LoggerLoadingRace, AQuantityChosenWhileAnotherIsBeingReadIsShownToo) {
    const QString p = Log("long.vfl");
    ScriviLog(p, 6000, false);
    Apri(p);
    const auto mano = DuranteLaLettura([this] { ScegliPerTraccia(1, 46); });
    ScegliPerTraccia(0, 33);
    SamplesBelongToTheNames(p, {{0, 33}, {1, 46}});
}

TEST_F(LoggerLoadingRace, ALogOpenedWhileAQuantityIsBeingReadFollowsTheRead) {
    const QString primo = Log("first.vfl"), secondo = Log("second.vfl");
    ScriviLog(primo, 6000, false);
    ScriviLog(secondo, 2500, false);
    Apri(primo);
    // The second log is chosen while another page's request holds the slot, so it waits.
    ModMain::RichiestaPendente = RicScriviBlocco3;
    Scegli(secondo);
    Clicca(page->CmdOpen);
    ASSERT_EQ(ModMain::FileLogger, primo);
    // During the read for the new quantity the request is served, the opening goes ahead and the
    // main window's tick asks the page to load the second log.
    const auto mano = DuranteLaLettura([this] {
        ModMain::RichiestaPendente = RicNessuna;
        ASSERT_TRUE(Attendi([] { return ModMain::FlagApriFileLogger == 1; }));
        Tick();
    });
    ScegliPerTraccia(0, 33);
    SamplesBelongToTheNames(secondo, {{0, 33}});
    EXPECT_EQ(page->IndiceInizioPagina, 0);
}

TEST_F(LoggerPageTest, TheEyeHidesAndShowsATrace) {
    const QString p = Log("old.vfl");
    ScriviLog(p, 40, false);
    Apri(p);
    const uint32_t colore = static_cast<uint32_t>(page->TracceOscillo[0].Colore);
    const int prima = Pixel(colore);
    ASSERT_GT(prima, 20);
    Clicca(page->PctMostra[0]);
    EXPECT_FALSE(page->TracceOscillo[0].Visibile);
    EXPECT_TRUE(page->LblSignal[0]->text().isEmpty());
    EXPECT_FALSE(page->LblFreccia[0]->isVisible());
    EXPECT_TRUE(page->PctMostra[0]->picture().isNull());
    EXPECT_EQ(Pixel(colore), 0);
    EXPECT_TRUE(LeggiFile(ModMain::PathOsciSetUp).contains("[Var]\r\n 0 \r\n 15 \r\n 0 \r\n"));
    Clicca(page->PctMostra[0]);
    EXPECT_EQ(page->LblSignal[0]->text(), QStringLiteral("Petrol time inj. 1 [x150]"));
    EXPECT_TRUE(page->LblFreccia[0]->isVisible());
    EXPECT_EQ(Pixel(colore), prima);
}

TEST_F(LoggerPageTest, ZoomAndBaselineButtonsActOnTheSelectedTrace) {
    Clicca(page->LblSignal[4]);   // lambda 1, zoom 600
    ASSERT_EQ(page->TracciaSelezionata, 4);
    Clicca(page->CmdZoomIn);
    EXPECT_EQ(page->TracceOscillo[4].ZoomPercento, 700);
    Clicca(page->CmdZoomOut);
    Clicca(page->CmdZoomOut);
    EXPECT_EQ(page->TracceOscillo[4].ZoomPercento, 500);
    const int arrowTop = page->LblFreccia[4]->y();
    for (int i = 0; i < 5; ++i) Clicca(page->CmdUp);
    EXPECT_EQ(page->TracceOscillo[4].OffsetPercento, 55 - 5);
    EXPECT_LT(page->LblFreccia[4]->y(), arrowTop);
    EXPECT_TRUE(LeggiFile(ModMain::PathOsciSetUp).contains("[Var]\r\n 4 \r\n 35 \r\n-1 \r\n 33023 \r\n 50 \r\n 500 \r\n"));

    Clicca(page->PctMostra[7]);
    Clicca(page->CmdReset);
    for (int k = 0; k < 7; ++k) EXPECT_EQ(page->TracceOscillo[k].OffsetPercento, 12 * (k + 1)) << k;
    EXPECT_EQ(page->TracceOscillo[7].OffsetPercento, 88) << "a hidden trace keeps its baseline";
}

// On a workshop laptop's screen each trace's label stands beside its trace: it ends where the trace's
// baseline arrow points, and follows it when the baseline moves.
TEST_F(LoggerPageTest, EachLabelStandsBesideItsTrace) {
    mdi->resize(schermi::ClientMassimizzato({1024, 768}));
    QCoreApplication::processEvents();
    auto freccia = [this](int k) {
        const QLabel* f = page->LblFreccia[size_t(k)];
        return page->Pct->y() + f->y() + f->height() / 2;
    };
    auto accanto = [&](int k) {
        const int fine = page->LblSignal[size_t(k)]->geometry().bottom();
        return fine <= freccia(k) && freccia(k) - fine <= 4;
    };
    for (int k = 0; k < logger::NumTracce; ++k)
        EXPECT_TRUE(accanto(k)) << "trace " << k << ": label ending at " << page->LblSignal[size_t(k)]->geometry().bottom()
                                << ", arrow at " << freccia(k);
    Clicca(page->LblSignal[4]);
    const int prima = freccia(4);
    for (int i = 0; i < 5; ++i) Clicca(page->CmdDw);
    ASSERT_GT(freccia(4), prima);
    EXPECT_TRUE(accanto(4)) << "label ending at " << page->LblSignal[4]->geometry().bottom() << ", arrow at " << freccia(4);
}

TEST_F(LoggerPageTest, ASetUpFileThatCannotBeWrittenIsReportedOnce) {
    ModMain::PathOsciSetUp = root.filePath(QStringLiteral("no/such/folder/OsciSetUp.ini"));
    Clicca(page->CmdZoomIn);
    Clicca(page->CmdZoomIn);
    EXPECT_EQ(prompts->shown.size(), 1u);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("OsciSetUp.ini")));
    EXPECT_EQ(page->TracceOscillo[0].ZoomPercento, 170) << "the page goes on with the change";
}

// The live sweep draws each new frame: a tick, the held value and its riser, and clears only the
// band ahead of it; the rest of the plot stays as it was.
TEST_F(LoggerPageTest, TheSweepDrawsTheNewFrameAndClearsOneBandAhead) {
    Clicca(page->OptRun[0]);
    PlotLogger* plot = page->Pct;
    const int destra = plot->Immagine().width() - 5;
    plot->Linea(geom::twips(destra), 100, geom::twips(destra), 1000, 0x123456);   // a mark far right
    const uint32_t colore = static_cast<uint32_t>(page->TracceOscillo[7].Colore);   // engine speed
    ModMain::PaginaAttiva = PaginaLogger;
    loggertest::Registra(1000, RispostaViva({{37, 1}, {32, 6000}}));   // 2500 rpm
    page->DrawLineeRunMode();
    EXPECT_EQ(page->Sweep.XRunMode, logger::MargineSinistro) << "the first frame draws nothing";
    loggertest::Registra(1300, RispostaViva({{37, 1}, {32, 5000}}));
    page->DrawLineeRunMode();
    EXPECT_EQ(page->Sweep.XRunMode, 450);
    EXPECT_EQ(page->Sweep.XPulitoRunMode, 375);
    const QImage& img = plot->Immagine();
    const int h = img.height();
    EXPECT_TRUE(Vicino(30, h - 4.2, qRgb(255, 255, 255))) << "the tick at 450 twips";
    const double baseline = page->Pct->AltezzaTw() / 100 * page->TracceOscillo[7].OffsetPercento;
    const int32_t giri = ModBlck::TrameRegistrate.Valore(1, 32);
    ASSERT_EQ(giri, 3000);
    const double livello = baseline - page->TracceOscillo[7].ZoomPercento / 1000.0 * giri;
    EXPECT_TRUE(Vicino(20, livello / 15, geom::colour(colore).rgb())) << "the value held from 150 to 450 twips";
    // Its riser at the margin, from the previous frame's level (500 rpm lower: 100 twips below).
    EXPECT_TRUE(Vicino(10, (livello + 50) / 15, geom::colour(colore).rgb())) << "its riser at the margin";
    EXPECT_FALSE(Vicino(12, (livello + 50) / 15, geom::colour(colore).rgb()));
    EXPECT_EQ(img.pixel(destra, 20), geom::colour(0x123456).rgb()) << "no full repaint";
}

TEST_F(LoggerPageTest, RunOverAShownLogEmptiesThePage) {
    const QString p = Log("old.vfl");
    ScriviLog(p, 40, false);
    Apri(p);
    Muovi(page->Pct, QPoint(page->Pct->width() / 2, 50));
    ASSERT_TRUE(page->LblSignal[0]->text().contains(QStringLiteral("\r\n"))) << "the log's value under the name";
    ASSERT_FALSE(page->LblTime->text().isEmpty());
    ModMain::FlagCollegamentoPerso = 1;
    Tick();
    mdi->SelezioneScheda(PaginaLogger);
    ASSERT_TRUE(Abilitato(page->OptRun[0]));
    const uint32_t colore = static_cast<uint32_t>(page->TracceOscillo[0].Colore);
    ASSERT_GT(Pixel(colore), 20);
    prompts->shown.clear();
    Clicca(page->OptRun[0]);
    EXPECT_TRUE(prompts->shown.empty()) << "a shown log is no unsaved recording";
    EXPECT_EQ(page->Campioni, CampioniLogger{0});
    EXPECT_LT(Pixel(colore), 100) << "only the dotted baseline is left";
    EXPECT_FALSE(page->LblRifTempo[0]->isVisible());
    // While the engine runs, nothing the cursor read of the old log stays on the labels.
    for (int i = 0; i < 5; ++i) {
        DatiVivi({{37, 1}, {32, 5000}, {15, 2000 + 100 * i}});
        Tick();
    }
    ASSERT_GE(ModBlck::TrameRegistrate.Numero(), 5);
    for (int k = 0; k < logger::NumTracce; ++k) {
        const TracciaOscillo& t = page->TracceOscillo[k];
        EXPECT_EQ(page->LblSignal[k]->text(), t.Visibile ? logger::TestoNomeZoom(t) : QString()) << k;
    }
    EXPECT_TRUE(page->LblTime->text().isEmpty()) << page->LblTime->text().toStdString();

    // Choosing a quantity while recording binds it without drawing the old log again.
    Premi(page->LblSignal[0], Qt::RightButton);
    ScegliGrandezza(3);
    ASSERT_EQ(page->TracceOscillo[0].IdGrandezza, page->ListaGrandezze[3].Id);
    EXPECT_EQ(page->Campioni, CampioniLogger{0});
    EXPECT_EQ(StatoLogger, 1);
}

// The page lets the message loop run while it draws; its buttons are disabled meanwhile, and a
// frame arriving then is not drawn into the page being drawn.
TEST_F(LoggerPageTest, WhileAPageIsDrawnTheButtonsWaitAndTheSweepHoldsBack) {
    const QString p = Log("long.vfl");
    ScriviLog(p, 400, false);
    Apri(p);
    for (int i = 0; i < 3; ++i) Clicca(page->CmdZin);   // 10 %: a page of many samples
    bool visto = false, abilitato = true;
    int32_t xSweep = -1;
    StatoLogger = 1;
    loggertest::Registra(1000, RispostaViva({}));
    loggertest::Registra(1050, RispostaViva({}));
    QTimer::singleShot(0, [&] {
        visto = page->DisegnoInCorso();
        abilitato = page->Frame1->isEnabled();
        page->DrawLineeRunMode();
        xSweep = page->Sweep.XRunMode;
    });
    page->Sweep.XRunMode = logger::MargineSinistro;
    page->DisegnaPagina();
    EXPECT_TRUE(visto);
    EXPECT_FALSE(abilitato);
    EXPECT_EQ(xSweep, logger::MargineSinistro);
    EXPECT_TRUE(page->Frame1->isEnabled());
}

TEST_F(LoggerPageTest, TextsFollowTheLanguage) {
    EXPECT_EQ(page->CmdZoomOut->toolTip(), Lingue.VoceSezione(QStringLiteral("[Frm_Logger]"), 1));
    EXPECT_EQ(page->CmdNext->toolTip(), Lingue.VoceSezione(QStringLiteral("[Frm_Logger]"), 13));
    EXPECT_EQ(page->OptRun[0]->text(), QStringLiteral("Run"));
    Lingue.SetIdLingua(1);
    mdi->RicaricaLingua();
    EXPECT_EQ(page->OptRun[0]->text(), QStringLiteral("Registra"));
    EXPECT_EQ(page->CmdSaveLogOsc->text(), QStringLiteral("Salva"));
    EXPECT_EQ(page->CmdZoomOut->toolTip(), Lingue.VoceDizionario(1, page->IndiceSezione + 1));
    EXPECT_NE(page->CmdZoomOut->toolTip(), Lingue.VoceDizionario(0, page->IndiceSezione + 1));
    // The cursor's time read-out over an opened log, too.
    const QString p = Log("texts.vfl");
    ScriviLog(p, 10, true);
    Apri(p);
    page->AggiornaCursore(400);
    EXPECT_TRUE(page->LblTime->text().startsWith(QStringLiteral("Tempo: "))) << page->LblTime->text().toStdString();
}

// ---- The page alone, with damaged installation files

class LoggerFilesAtLoad : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CaricaDefinizioni();
        ModMain::PathOsciSetUp = dir.filePath(QStringLiteral("OsciSetUp.ini"));
        ModMain::PathOsciList = dir.filePath(QStringLiteral("OsciList.ini"));
        ScriviFile(dir.filePath(QStringLiteral("Dm3.con")), "0\r\n");
        Lingue.SetPathDizionario(SorgenteDati("lng/Dm3.diz"));
        Lingue.SetPathAttualeLingua(dir.filePath(QStringLiteral("Dm3.con")));
        ASSERT_TRUE(Lingue.LoadDizionario());
        prompt::setPresenter([this](const prompt::Box& b) {
            boxes.push_back(b);
            return prompt::Answer::Ok;
        });
    }
    void TearDown() override { prompt::setPresenter(nullptr); }
    QTemporaryDir dir;
    std::vector<prompt::Box> boxes;
};

TEST_F(LoggerFilesAtLoad, ShortSetUpAndBadQuantitiesFallBackWithOneMessage) {
    ScriviFile(ModMain::PathOsciSetUp, "[Var]\r\n0\r\n33\r\n-1\r\n255\r\n20\r\n300\r\n[Var]\r\n1\r\n46\r\n-1\r\n");
    ScriviFile(ModMain::PathOsciList, "[Var]\r\nGas pressure\r\n33\r\n1000\r\nbar\r\n[Var]\r\nBroken\r\n32\r\n0\r\nrpm\r\n"
                                      "[Var]\r\nFar\r\n99\r\n1\r\nx\r\n[Var]\r\nWord\r\nx\r\n1\r\nx\r\n");
    FrmLogger page;
    ASSERT_EQ(boxes.size(), 1u);
    const QString& t = boxes[0].text;
    EXPECT_TRUE(t.contains(QStringLiteral("OsciSetUp.ini")));
    EXPECT_TRUE(t.contains(QStringLiteral("line 6")) && t.contains(QStringLiteral("the divisor is 0")));
    EXPECT_TRUE(t.contains(QStringLiteral("line 11")) && t.contains(QStringLiteral("element 99 is not in the live block (0 to 49)")));
    EXPECT_TRUE(t.contains(QStringLiteral("line 16")) && t.contains(QStringLiteral("the element number is not a number")));
    EXPECT_EQ(page.LstVar->count(), 1);
    EXPECT_EQ(page.TracceOscillo[0].IdGrandezza, 33);
    EXPECT_EQ(page.TracceOscillo[0].Nome, QStringLiteral("Gas pressure"));
    const logger::Tracce base = logger::TracceIniziali();
    for (int k = 1; k < 8; ++k) EXPECT_EQ(page.TracceOscillo[k].IdGrandezza, base[k].IdGrandezza) << k;
    // The page draws and reads out without a fault.
    page.resize(900, 600);
    page.show();
    page.AggiornaCursore(400);
}

// The installed quantity list cut short, under the installed trace set-up (traces 1 to 8 show elements 15,
// 7, 33, 46, 35, 42, 43 and 32). Cut inside an entry, it is said to end early with how many quantities
// were read before the cut, worded for none, one and many; wherever it is cut, the traces it no longer
// names are named as the installer counts them on the page (never by element numbers), one or many, and
// they are exactly the traces shown without a name. In Italian as in English.
TEST_F(LoggerFilesAtLoad, AQuantityListCutShortIsSaidToEndEarlyAndNamesTheTracesLeftWithoutAName) {
    ScriviFile(ModMain::PathOsciSetUp, LeggiFile(SorgenteDati("lng/OsciSetUp.ini")));
    const QList<QByteArray> righe = LeggiFile(SorgenteDati("lng/OsciList.ini")).split('\n');
    // The line of the n-th entry's "[Var]" (from 1).
    const auto voce = [&](int n) {
        int viste = 0;
        for (qsizetype i = 0; i < righe.size(); ++i)
            if (righe[i].trimmed() == "[Var]" && ++viste == n) return i;
        return qsizetype(-1);
    };
    const QString lista = QDir::toNativeSeparators(ModMain::PathOsciList);
    const struct {
        const char* dove;
        int lingua;
        int intere;            // whole entries kept
        bool dentroUnaVoce;    // cut inside the next entry, or after the last kept
        const char* lette;     // what the box says of the quantities read before the cut
        const char* tracce;    // how the box names the traces left without a name
        std::vector<int> senzaNome;
    } casi[] = {
        {"after the 20th entry", 0, 20, false, nullptr,
         "has no entry for the quantities that traces 3, 4, 5, 6, 7 and 8 show (counted from the top of the page)",
         {3, 4, 5, 6, 7, 8}},
        {"inside the 21st entry", 0, 20, true, "The 20 quantities before it were read.",
         "has no entry for the quantities that traces 3, 4, 5, 6, 7 and 8 show", {3, 4, 5, 6, 7, 8}},
        {"inside the 34th entry, one trace left", 0, 33, true, "The 33 quantities before it were read.",
         "has no entry for the quantity that trace 7 shows (counted from the top of the page): that trace is shown "
         "without a name.",
         {7}},
        {"inside the 2nd entry", 0, 1, true, "The one quantity before it was read.",
         "has no entry for the quantities that traces 1, 3, 4, 5, 6, 7 and 8 show", {1, 3, 4, 5, 6, 7, 8}},
        {"inside the 1st entry", 0, 0, true, "No quantity before it was read.",
         "has no entry for the quantities that traces 1, 2, 3, 4, 5, 6, 7 and 8 show", {1, 2, 3, 4, 5, 6, 7, 8}},
        {"in Italian, inside the 21st entry", 1, 20, true, "Sono state lette le 20 grandezze che la precedono.",
         "non ha una voce per le grandezze mostrate dalle tracce 3, 4, 5, 6, 7 e 8 (contando dall'alto della pagina)",
         {3, 4, 5, 6, 7, 8}},
        {"in Italian, one trace left", 1, 33, false, nullptr,
         "non ha una voce per la grandezza mostrata dalla traccia 7 (contando dall'alto della pagina): quella "
         "traccia è mostrata senza nome.",
         {7}},
        {"in Italian, inside the 2nd entry", 1, 1, true, "È stata letta l'unica grandezza che la precede.", nullptr, {}},
        {"in Italian, inside the 1st entry", 1, 0, true, "Prima di quella voce non è stata letta nessuna grandezza.",
         nullptr, {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.dove);
        Lingue.SetIdLingua(c.lingua);
        boxes.clear();
        const qsizetype taglio = voce(c.intere + 1);
        ASSERT_GT(taglio, 0);
        ScriviFile(ModMain::PathOsciList, righe.mid(0, c.dentroUnaVoce ? taglio + 3 : taglio).join('\n') + '\n');
        FrmLogger page;
        ASSERT_EQ(boxes.size(), 1u);
        const QString& t = boxes[0].text;
        EXPECT_EQ(page.LstVar->count(), c.intere);
        const QString fine = Lingue.VoceSezione(QStringLiteral("[Msg_Logger]"), 19).arg(lista).arg(taglio + 1);
        EXPECT_EQ(t.contains(fine), c.dentroUnaVoce) << t.toStdString();
        if (c.lette) {
            EXPECT_TRUE(t.contains(fine + QLatin1Char(' ') + QString::fromUtf8(c.lette))) << t.toStdString();
        }
        if (c.tracce) { EXPECT_TRUE(t.contains(QString::fromUtf8(c.tracce))) << t.toStdString(); }
        if (c.senzaNome.empty()) continue;
        std::vector<int> vuote;
        for (int k = 0; k < 8; ++k)
            if (page.LblSignal[k]->text().isEmpty()) vuote.push_back(k + 1);
        EXPECT_EQ(vuote, c.senzaNome);
    }
    Lingue.SetIdLingua(0);
}

// Without a set-up file the traces take the installed set-up's colours and baselines, the missing
// file is named in the message a damaged one gets, and the next change writes those colours.
TEST_F(LoggerFilesAtLoad, WithoutTheSetUpFileTheDefaultTracesAreVisibleAndTheFileIsNamed) {
    FrmLogger page;
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].text, Lingue.VoceSezione(QStringLiteral("[Msg_Logger]"), 11)
                                 .arg(QDir::toNativeSeparators(ModMain::PathOsciSetUp)));
    EXPECT_EQ(page.LstVar->count(), 0) << "a missing quantity list leaves the list empty";
    const logger::Tracce base = logger::TracceIniziali();
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(page.TracceOscillo[k].IdGrandezza, base[k].IdGrandezza);
        EXPECT_EQ(page.TracceOscillo[k].Colore, base[k].Colore);
        EXPECT_EQ(page.TracceOscillo[k].OffsetPercento, base[k].OffsetPercento);
        // The label (trace 0 is the selected one, shown inverted) and the arrow in the trace's colour.
        const QColor colore = geom::colour(static_cast<uint32_t>(base[k].Colore));
        EXPECT_EQ(page.LblSignal[k]->palette().color(k == 0 ? QPalette::Window : QPalette::WindowText), colore) << k;
        const QImage freccia = page.LblFreccia[k]->pixmap().toImage();
        EXPECT_EQ(freccia.pixelColor(freccia.width() / 4, freccia.height() / 2), colore) << k;
    }

    page.resize(900, 600);
    page.show();
    Clicca(page.CmdUp);
    EXPECT_TRUE(LeggiFile(ModMain::PathOsciSetUp).contains("[Var]\r\n 0 \r\n 15 \r\n-1 \r\n 65535 \r\n 10 \r\n 100 \r\n"));
    EXPECT_EQ(boxes.size(), 1u);
}

// A set-up baseline far off the plot and divisors that give no factor: the set-up falls back, the
// quantities are left out, one message says both, and the page draws and reads out plain numbers.
TEST_F(LoggerFilesAtLoad, OutOfRangeSetUpValuesAndUnusableDivisorsFallBackWithOneMessage) {
    logger::Tracce t = logger::TracceIniziali();
    t[2].OffsetPercento = 2000000000;
    t[6].ZoomPercento = -2000000000;
    ASSERT_TRUE(ModOscillo::SalvaSetUpOscillo(ModMain::PathOsciSetUp, {t.begin(), t.end()}));
    ScriviFile(ModMain::PathOsciList, "[Var]\r\nPetrol\r\n15\r\n1000\r\nms\r\n[Var]\r\nTiny\r\n33\r\n1e-40\r\nbar\r\n"
                                      "[Var]\r\nNot a number\r\n46\r\nnan\r\nbar\r\n[Var]\r\nEndless\r\n35\r\ninf\r\nmV\r\n");
    FrmLogger page;
    ASSERT_EQ(boxes.size(), 1u);
    const QString& testo = boxes[0].text;
    EXPECT_TRUE(testo.contains(QStringLiteral("OsciSetUp.ini")));
    EXPECT_TRUE(testo.contains(QStringLiteral("line 6: the divisor gives no usable scale factor")));
    EXPECT_TRUE(testo.contains(QStringLiteral("line 11: the divisor is not a number")));
    EXPECT_TRUE(testo.contains(QStringLiteral("line 16: the divisor is not a number")));
    EXPECT_EQ(page.LstVar->count(), 1);
    const logger::Tracce base = logger::TracceIniziali();
    EXPECT_EQ(page.TracceOscillo[2].OffsetPercento, base[2].OffsetPercento);
    EXPECT_EQ(page.TracceOscillo[6].ZoomPercento, base[6].ZoomPercento);

    page.resize(900, 600);
    page.show();
    for (QLabel* freccia : page.LblFreccia) EXPECT_TRUE(page.Pct->geometry().contains(freccia->geometry().center() + page.Pct->pos()));
    page.Campioni = {50, 2000, 3000, 1000, 400, 512, 60, 61, 5000, 100, 2100, 3000, 1100, 410, 500, 60, 61, 5000};
    page.DisegnaPagina();
    page.AggiornaCursore(160);
    EXPECT_EQ(page.LblSignal[0]->text(), QStringLiteral("Petrol [x100]\r\n2 ms"));
    for (QLabel* l : page.LblSignal) EXPECT_FALSE(l->text().contains(QStringLiteral("9223372036854775"))) << l->text().toStdString();
}

}  // namespace
