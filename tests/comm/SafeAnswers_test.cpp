// Every question of the program whose first button loses something (discards a recording, overwrites
// values, changes the installation, leaves a unit unfinished) defaults to the answer that keeps things
// as they are; the link's Retry, first and harmless, stays the default of its question. Finishing an update
// whose unit may be left without its firmware or its data until then is the default of its offer.
#include "MainWindowFixture.h"
#include "comm/ChangeNotices.h"
#include "comm/MDIFrm.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/config/FrmConfig.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/logger/FrmLogger.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/service/FrmFirmware.h"
#include "pages/service/Reflash.h"
#include "startup/ModMain.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QSignalBlocker>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>
#include <gtest/gtest.h>

namespace {

using mwtest::MainWindowTest;
using prompt::Answer;
using prompt::Buttons;

// Raises each question of the table in turn, by calling the page's handler or sending the event
// that leads to it, and inspects the one box the fixture's prompts recorded: its text, its buttons
// and its default. The rows share one connected program and run in order, so the callbacks put
// back the state flags they set, and the loop removes the records left on disk before the next row
// starts. A new row has to leave the program just as ready for the row after it.
class SafeAnswers : public MainWindowTest {};

TEST_F(SafeAnswers, EveryQuestionThatCanLoseSomethingDefaultsToKeepingThingsAsTheyAre) {
    Connetti();
    // Holds a single key, so an autotuning start that reads it finds others missing and asks about
    // them. The program's own path is swapped for this one in that row alone.
    const QString paraTun = Radice(QStringLiteral("lng/ParaTunCorto.txt"));
    {
        QFile f(paraTun);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("Rpm minimi=400\r\n");
    }
    // The record of an unfinished update naming a backup file that is there.
    const QString backup = Radice(QStringLiteral("Kest/ConfigLPG/Backup_2024-05-01_14-30-05.var"));
    // Opening a QFile for writing creates the file but not its folder, so the folder has to be
    // there first.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(backup).absolutePath()));
    {
        QFile f(backup);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[INFO]\r\n");
    }
    // Writes the record with the stage at which finishing would resume; the rows below show that
    // the default answer depends on that stage. A failed ASSERT_TRUE in here leaves just the
    // lambda, and the row still goes on to ask.
    const auto sospeso = [&backup](Reflash::Inizio ripresa) {
        Reflash::Sospeso s;
        s.backup = backup;
        s.ripresa = ripresa;
        ASSERT_TRUE(Reflash::ScriviSospeso(s));
    };
    // The settings an autotuning run left behind, of the unit connected.
    const auto taraturaSospesa = [] {
        TaraturaSospesa::Salvataggio s;
        s.centralina = IdentitaDaTabella();
        s.quando = QDateTime::currentDateTime();
        s.blocco2 = ModBlck::Blocchi[BloccoStato];
        s.blocco3 = ModBlck::Blocchi[BloccoConfigurazione];
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
    };
    // Puts text that is no record at the very path where this unit's record would be, so it is
    // taken for this unit's and then fails to be read.
    const auto taraturaIlleggibile = [] {
        QFile f(TaraturaSospesa::Path(IdentitaDaTabella()));
        ASSERT_TRUE(QDir().mkpath(QFileInfo(f).absolutePath()));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("damaged\r\n");
    };

    // The callbacks hold references to the locals above, while the texts are computed as the table
    // is built, before the first question is asked.
    const struct {
        const char* question;
        std::function<void()> ask;
        // A message with arguments is cut at its first '%', since the test does not fill them in:
        // "Found %1 in %2" would be compared as "Found ". A default-constructed QString matches
        // whatever the box says.
        QString text;   // the start of the box's text
        Buttons buttons;
        Answer safe;
    } cases[] = {
        {"the fuel of the installation", [&] { mdi->frmConfig->CmbTipoAlim_Click(); }, Lingue.Voce(13), Buttons::YesNo,
         Answer::No},
        {"the injector type",
         [&] {
             QComboBox* tipi = mdi->frmInjSet->CmbTipoInj;
             // With the combo's signals blocked, moving the index cannot raise the question by
             // itself; the handler is then called once by hand, which keeps the count at one box.
             const QSignalBlocker silenzio(tipi);
             // Makes sure there is a type to select; the last one is then taken, so a list of five
             // ends at index 4.
             if (tipi->currentText().isEmpty()) tipi->addItem(QStringLiteral("Alpha"));
             tipi->setCurrentIndex(tipi->count() - 1);
             mdi->frmInjSet->CmbTipoInj_Click();
         }, Lingue.Voce(13), Buttons::YesNo, Answer::No},
        {"the pressure compensation's zero set", [&] { mdi->frmCompensa->CmdZeroset_MouseDown(); }, Lingue.Voce(87),
         Buttons::YesNo, Answer::No},
        {"the map's reset", [&] { mdi->frmMatrix->CmdResMap_Click(); },
         ChangeNotices::DomandaRipristinoMappe(Lingue.Voce(20), false), Buttons::YesNo, Answer::No},
        {"a recording not saved",
         [&] {
             ModBlck::StatoLogger = 2;
             mdi->frmLogger->ScartoRegistrazioneConsentito();
             // Left at 2, this would make the first closing row below ask about the recording
             // instead of the autotuning run.
             ModBlck::StatoLogger = 0;
         },
         QStringLiteral("The recording has not been saved. Discard it?"), Buttons::YesNo, Answer::No},
        {"an autotuning parameter file cut short",
         [&] {
             const QString salvato = ModMain::PathParaTun;
             ModMain::PathParaTun = paraTun;
             mdi->frmAutotuning->CmdCalStart_Click();
             // The later autotuning rows must run with the program's own path again.
             ModMain::PathParaTun = salvato;
         },
         ModTaratura::Messaggio(ModTaratura::Testo::ChiaviMancanti).section(QLatin1Char('%'), 0, 0), Buttons::YesNo,
         Answer::No},
        {"closing during an autotuning run",
         [&] {
             ModMain::FlagAvviaTaratura = 1;
             QCloseEvent chiusura;   // the window's close box
             // sendEvent delivers the event before it returns, so the question has been asked and
             // answered by the time the next line looks at the event.
             QCoreApplication::sendEvent(mdi.get(), &chiusura);
             EXPECT_FALSE(chiusura.isAccepted());
             ModMain::FlagAvviaTaratura = 0;
         },
         ModTaratura::Messaggio(ModTaratura::Testo::ChiusuraInTaratura), Buttons::OkCancel, Answer::Cancel},
        {"closing during an autotuning run with a recording not saved (asked before the run is stopped)",
         [&] {
             ModMain::FlagAvviaTaratura = 1;
             // Both reasons to ask hold at once. The single box expected for this row shows that
             // No to the recording ends the closing before the autotuning question is reached.
             ModBlck::StatoLogger = 2;
             QCloseEvent chiusura;
             QCoreApplication::sendEvent(mdi.get(), &chiusura);
             EXPECT_FALSE(chiusura.isAccepted());
             EXPECT_FALSE(ModTaratura::FlagAnnullaTaratura) << "the run goes on";
             ModBlck::StatoLogger = 0;
             ModMain::FlagAvviaTaratura = 0;
         },
         QStringLiteral("The recording has not been saved. Discard it?"), Buttons::YesNo, Answer::No},
        {"finishing or forgetting an unfinished update",
         [&] {
             sospeso(Reflash::Inizio::Programmazione);
             mdi->frmFirmware->CmdUpdate_Click();
         },
         Reflash::Messaggio(Reflash::Testo::DomandaRecupero).section(QLatin1Char('%'), 0, 0), Buttons::YesNoForget,
         Answer::No},
        {"finishing or forgetting an unfinished update whose new firmware is in place (finishing loses nothing)",
         [&] {
             // Text and buttons are those of the row before; the stage in the record is the one
             // difference, and it alone turns the default from No to Yes.
             sospeso(Reflash::Inizio::Ripristino);
             mdi->frmFirmware->CmdUpdate_Click();
         },
         Reflash::Messaggio(Reflash::Testo::DomandaRecupero).section(QLatin1Char('%'), 0, 0), Buttons::YesNoForget,
         Answer::Yes},
        {"finishing an unfinished update that cannot be forgotten (the unit may wait in its loader, without a firmware "
         "until it is finished)",
         [&] {
             sospeso(Reflash::Inizio::Programmazione);
             // Without a connection the question comes without its Forget button. The state goes
             // back to connected afterwards, because the rows that follow rely on it.
             ModMain::StatoComunicazione = StatoScollegato;
             mdi->frmFirmware->CmdUpdate_Click();
             ModMain::StatoComunicazione = StatoConnesso;
         },
         Reflash::Messaggio(Reflash::Testo::DomandaRecuperoObbligato).section(QLatin1Char('%'), 0, 0), Buttons::YesNo,
         Answer::Yes},
        {"an unfinished update at start-up (the unit may wait in its loader, where no search finds it)",
         [&] {
             sospeso(Reflash::Inizio::Programmazione);
             mdi->frmFirmware->AnnunciaAggiornamentoSospeso();
         },
         Reflash::Messaggio(Reflash::Testo::AnnuncioProgrammazione).section(QLatin1Char('%'), 0, 0), Buttons::YesNo,
         Answer::Yes},
        {"the settings an autotuning run left behind",
         [&] {
             taraturaSospesa();
             mdi->frmAutotuning->OffriTaraturaSospesa(FrmAutotuning::Occasione::Collegamento);
         },
         ModTaratura::Messaggio(ModTaratura::Testo::SospesaIncerta).section(QLatin1Char('%'), 0, 0),
         Buttons::YesNoForget, Answer::No},
        {"an autotuning run's settings that cannot be read",
         [&] {
             taraturaIlleggibile();
             mdi->frmAutotuning->OffriTaraturaSospesa(FrmAutotuning::Occasione::Collegamento);
         },
         ModTaratura::Messaggio(ModTaratura::Testo::SospesaIlleggibile).section(QLatin1Char('%'), 0, 0),
         Buttons::YesNoForget, Answer::No},
        {"a unit that does not answer",
         [&] {
             // The fault is tied to a request number: with 57 requests counted so far, number 58
             // gets no reply, however many the earlier rows have sent.
             link->failRequest(link->requestCount() + 1, fake::Fault::NoReply);
             ModPipe::InviaComando(LineaTrama, fake::unitRequest(0x0D), 30000);
             ModMain::FlagCollegamentoPerso = 0;
         },
         QString(), Buttons::RetryCancel, Answer::Retry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.question);
        // Drops the boxes of earlier rows, so the count below is this row's own.
        prompts->shown.clear();
        // Nothing is answered: each question gets the scripted safe answer, so nothing is changed.
        c.ask();
        // Has to be fatal, as the next line takes the first element. When it fails the whole test
        // ends here, without the removal of the records below.
        ASSERT_EQ(prompts->shown.size(), 1u);
        const prompt::Box& box = prompts->shown[0];
        EXPECT_TRUE(box.text.startsWith(c.text)) << box.text.toStdString();
        EXPECT_EQ(box.buttons, c.buttons);
        EXPECT_EQ(box.predefinita, c.safe);
        // Declining keeps a record on disk, where a later row could find it and ask about it. The
        // removal runs after rows that wrote none as well.
        Reflash::CancellaSospeso();
        QString errore;
        for (const QString& file : TaraturaSospesa::Elenco()) EXPECT_TRUE(TaraturaSospesa::Cancella(file, errore));
    }
}

}  // namespace
