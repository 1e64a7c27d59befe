// The offers of settings runs that did not finish left behind, each file as it concerns the unit
// connected: this unit's offered back (Yes now, No not now, Forget... once confirmed, by default kept),
// one that cannot be told from it asked about by name, another unit's named and kept for it or forgotten
// (at Start it keeps nothing from starting), a file that cannot be read offering to take the unit out of
// calibration mode, its unit named by the file's name when its lines cannot say; and Start left for
// later says on the page why nothing started, the page following what is left once a file is forgotten.
#include "pages/autotuning/FrmAutotuning.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <deque>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace {

using ModTaratura::Messaggio;
using ModTaratura::Testo;
using prompt::Answer;
using prompt::Buttons;
using Produzione = std::array<int32_t, 4>;
using Offerta = FrmAutotuning::Offerta;
using Occasione = FrmAutotuning::Occasione;

constexpr Produzione UnitaA{1234, 42, 3, 9}, UnitaB{77, 5, 40, 8}, Vuota{0, 0, 0, 0};

// How the file of the settings is found: whole, with a damaged line (its unit still named by its lines),
// or emptied (only its name can say whose it is).
enum class Danno { Nessuno, Blocco3, Svuotato };

class OffertaSospesa : public fake::LinkTest {
protected:
    void SetUp() override {
        fake::LinkTest::SetUp();
        ASSERT_TRUE(radice.isValid());
        ModMain::ImpostaPercorsi(radice.path());
        Lingue.SetPathDizionario(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"));
        QFile con(radice.filePath(QStringLiteral("Dm3.con")));
        ASSERT_TRUE(con.open(QIODevice::WriteOnly));
        con.write("0\r\n");
        con.close();
        Lingue.SetPathAttualeLingua(con.fileName());
        ASSERT_TRUE(Lingue.LoadDizionario());
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::FlagAvviaTaratura = 0;
        TaraturaSospesa::FlagScrittura = TaraturaSospesa::NessunaScrittura;
        pagina = std::make_unique<FrmAutotuning>();
    }
    void TearDown() override {
        pagina.reset();
        ModMain::FlagAvviaTaratura = 0;
        TaraturaSospesa::FlagScrittura = TaraturaSospesa::NessunaScrittura;
        fake::LinkTest::TearDown();
    }

    // The unit connected as the last connection read it; none: its production data were not read.
    static IdentitaCentralina Collegata(std::optional<Produzione> p) {
        Blocco& b5 = ModBlck::Blocchi[BloccoProduzione];
        b5.Risposta = p ? ByteString("\x42", 1) : ByteString();
        for (size_t i = 0; p && i < 4; ++i) b5.Val[i] = (*p)[i];
        return IdentitaDaTabella();
    }
    // Settings saved for the unit `p`, damaged as said; the file's path.
    static QString Salvate(Produzione p, Danno danno) {
        TaraturaSospesa::Salvataggio s;
        s.centralina.produzione = p;
        s.quando = QDateTime(QDate(2009, 1, 12), QTime(14, 30));
        s.blocco2 = ModBlck::Blocchi[BloccoStato];
        s.blocco3 = ModBlck::Blocchi[BloccoConfigurazione];
        QString errore;
        EXPECT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
        const QString path = TaraturaSospesa::Path(s.centralina);
        if (danno != Danno::Nessuno) {
            QFile f(path);
            EXPECT_TRUE(f.open(QIODevice::ReadWrite));
            const QByteArray testo = f.readAll().replace("Blocco3=0,", "Blocco3=x,");
            f.resize(0);
            f.seek(0);
            if (danno == Danno::Blocco3) f.write(testo);
        }
        return path;
    }

    QTemporaryDir radice;
    std::unique_ptr<FrmAutotuning> pagina;
};

TEST_F(OffertaSospesa, EachFileIsOfferedAsItConcernsTheUnitConnected) {
    struct Caso {
        const char* nome;
        Produzione salvate;
        Danno danno;
        std::optional<Produzione> collegata;
        Occasione occasione;
        std::deque<Answer> risposte;   // none: the box's safe answer
        std::optional<Buttons> pulsanti;   // the offer's buttons; none: no box
        Testo testo;                       // the offer's text
        Offerta esito;
        uint8_t richiesta;                 // what the main window's tick is asked to do
        bool fileResta;
    };
    const Caso casi[] = {
        {"this unit's, not now", UnitaA, Danno::Nessuno, UnitaA, Occasione::Collegamento, {}, Buttons::YesNoForget,
         Testo::SospesaStessaCentralina, Offerta::Rinviata, TaraturaSospesa::NessunaScrittura, true},
        {"this unit's, Yes", UnitaA, Danno::Nessuno, UnitaA, Occasione::Collegamento, {Answer::Yes}, Buttons::YesNoForget,
         Testo::SospesaStessaCentralina, Offerta::Richiesta, TaraturaSospesa::RiscriviImpostazioni, true},
        {"this unit's, Forget... but kept", UnitaA, Danno::Nessuno, UnitaA, Occasione::Avvio, {Answer::Forget, Answer::No},
         Buttons::YesNoForget, Testo::SospesaStessaCentralina, Offerta::Rinviata, TaraturaSospesa::NessunaScrittura, true},
        {"this unit's, forgotten", UnitaA, Danno::Nessuno, UnitaA, Occasione::Avvio, {Answer::Forget, Answer::Yes},
         Buttons::YesNoForget, Testo::SospesaStessaCentralina, Offerta::Dimenticata, TaraturaSospesa::NessunaScrittura,
         false},
        // What cannot be known is never a match: asked about, both units named.
        {"a unit without production data, and settings of one", Vuota, Danno::Nessuno, Vuota, Occasione::Avvio, {},
         Buttons::YesNoForget, Testo::SospesaIncerta, Offerta::Rinviata, TaraturaSospesa::NessunaScrittura, true},
        {"a unit whose production data were not read", UnitaA, Danno::Nessuno, std::nullopt, Occasione::Collegamento,
         {Answer::Yes}, Buttons::YesNoForget, Testo::SospesaIncerta, Offerta::Richiesta,
         TaraturaSospesa::RiscriviImpostazioni, true},
        // Another unit's wait for it: named after a connection, nothing at Start.
        {"another unit's, kept for it", UnitaA, Danno::Nessuno, UnitaB, Occasione::Collegamento, {Answer::Ok},
         Buttons::OkForget, Testo::SospesaAltraCentralina, Offerta::Nessuna, TaraturaSospesa::NessunaScrittura, true},
        {"another unit's, forgotten from this one", UnitaA, Danno::Nessuno, UnitaB, Occasione::Collegamento,
         {Answer::Forget, Answer::Yes}, Buttons::OkForget, Testo::SospesaAltraCentralina, Offerta::Nessuna,
         TaraturaSospesa::NessunaScrittura, false},
        {"another unit's, at Start", UnitaA, Danno::Nessuno, UnitaB, Occasione::Avvio, {}, std::nullopt,
         Testo::SospesaAltraCentralina, Offerta::Nessuna, TaraturaSospesa::NessunaScrittura, true},
        {"another unit without production data", Vuota, Danno::Nessuno, UnitaB, Occasione::Avvio, {}, std::nullopt,
         Testo::SospesaAltraCentralina, Offerta::Nessuna, TaraturaSospesa::NessunaScrittura, true},
        // A file that cannot be read: the unit out of calibration mode, the file kept until forgotten.
        {"a damaged file, Yes", UnitaA, Danno::Blocco3, UnitaA, Occasione::Collegamento, {Answer::Yes}, Buttons::YesNoForget,
         Testo::IlleggibileStessaCentralina, Offerta::Richiesta, TaraturaSospesa::TogliTaratura, true},
        {"a damaged file, not now at Start", UnitaA, Danno::Blocco3, UnitaA, Occasione::Avvio, {}, Buttons::YesNoForget,
         Testo::IlleggibileStessaCentralina, Offerta::Rinviata, TaraturaSospesa::NessunaScrittura, true},
        {"a damaged file, forgotten at Start", UnitaA, Danno::Blocco3, UnitaA, Occasione::Avvio,
         {Answer::Forget, Answer::Yes}, Buttons::YesNoForget, Testo::IlleggibileStessaCentralina, Offerta::Dimenticata,
         TaraturaSospesa::NessunaScrittura, false},
        {"another unit's damaged file", UnitaA, Danno::Blocco3, UnitaB, Occasione::Collegamento, {}, Buttons::OkForget,
         Testo::AltraIlleggibile, Offerta::Nessuna, TaraturaSospesa::NessunaScrittura, true},
        // Emptied: whose it is, its name says; where the name is no unit's, or the unit connected is not
        // known, the installer is asked.
        {"this unit's emptied file", UnitaA, Danno::Svuotato, UnitaA, Occasione::Collegamento, {Answer::Yes},
         Buttons::YesNoForget, Testo::IlleggibileStessaCentralina, Offerta::Richiesta, TaraturaSospesa::TogliTaratura,
         true},
        {"another unit's emptied file, kept for it", UnitaA, Danno::Svuotato, UnitaB, Occasione::Collegamento, {},
         Buttons::OkForget, Testo::AltraIlleggibile, Offerta::Nessuna, TaraturaSospesa::NessunaScrittura, true},
        {"another unit's emptied file, at Start", UnitaA, Danno::Svuotato, UnitaB, Occasione::Avvio, {}, std::nullopt,
         Testo::AltraIlleggibile, Offerta::Nessuna, TaraturaSospesa::NessunaScrittura, true},
        {"an emptied file without production data", Vuota, Danno::Svuotato, UnitaB, Occasione::Collegamento, {},
         Buttons::YesNoForget, Testo::SospesaIlleggibile, Offerta::Rinviata, TaraturaSospesa::NessunaScrittura, true},
        {"an emptied file, the unit's production data not read", UnitaA, Danno::Svuotato, std::nullopt,
         Occasione::Avvio, {}, Buttons::YesNoForget, Testo::SospesaIlleggibile, Offerta::Rinviata,
         TaraturaSospesa::NessunaScrittura, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString path = Salvate(c.salvate, c.danno);
        const QString file = QDir::toNativeSeparators(path);
        const IdentitaCentralina collegata = Collegata(c.collegata);
        // The unit the file is known to be for (the name of a file of a unit without production data
        // names none).
        IdentitaCentralina salvate;
        salvate.produzione = c.salvate;
        if (c.danno == Danno::Svuotato && c.salvate == Vuota) salvate.produzione.reset();
        prompts->shown.clear();
        prompts->answers = c.risposte;
        pagina = std::make_unique<FrmAutotuning>();

        Offerta esito = Offerta::Nessuna;
        if (c.occasione == Occasione::Avvio) {
            pagina->CmdCalStart_Click();
            // Start arms a run only when nothing of this unit's waits.
            EXPECT_EQ(ModMain::FlagAvviaTaratura == 1, c.esito == Offerta::Nessuna);
            ModMain::FlagAvviaTaratura = 0;
        } else {
            esito = pagina->OffriTaraturaSospesa(c.occasione);
            EXPECT_EQ(esito, c.esito);
        }
        EXPECT_EQ(TaraturaSospesa::FlagScrittura, c.richiesta);
        if (c.richiesta != TaraturaSospesa::NessunaScrittura) { EXPECT_EQ(TaraturaSospesa::FileScrittura, path); }
        EXPECT_EQ(QFile::exists(path), c.fileResta);

        if (!c.pulsanti) {
            EXPECT_TRUE(prompts->shown.empty());
        } else {
            ASSERT_FALSE(prompts->shown.empty());
            const prompt::Box& offerta = prompts->shown[0];
            EXPECT_EQ(offerta.buttons, *c.pulsanti);
            // Enter keeps everything as it is.
            EXPECT_EQ(offerta.predefinita, *c.pulsanti == Buttons::OkForget ? Answer::Ok : Answer::No);
            EXPECT_EQ(offerta.forgetCaption, IdentitaCentralina::TestoDimentica());
            EXPECT_TRUE(offerta.text.startsWith(Messaggio(c.testo).section(QLatin1Char('%'), 0, 0))) << offerta.text.toStdString();
            EXPECT_TRUE(offerta.text.contains(file)) << offerta.text.toStdString();
            EXPECT_TRUE(offerta.text.contains(salvate.Descrizione())) << offerta.text.toStdString();
            if (c.testo != Testo::SospesaStessaCentralina) {
                EXPECT_TRUE(offerta.text.contains(collegata.Descrizione())) << offerta.text.toStdString();
            }
        }
        // Forgetting is only ever a confirmation that names the unit and by default keeps them.
        const bool dimentica = !c.risposte.empty() && c.risposte.front() == Answer::Forget;
        ASSERT_EQ(prompts->shown.size(), c.pulsanti ? (dimentica ? 2u : 1u) : 0u);
        if (dimentica) {
            const prompt::Box& conferma = prompts->shown[1];
            EXPECT_EQ(conferma.buttons, Buttons::YesNo);
            EXPECT_EQ(conferma.predefinita, Answer::No);
            EXPECT_EQ(conferma.text, Messaggio(Testo::SospesaConfermaDimentica).arg(file, salvate.Descrizione()));
        }
        // Left for later at Start: the page says why nothing started, and what to do.
        if (c.occasione == Occasione::Avvio && c.esito == Offerta::Rinviata) {
            const Testo perche = c.danno != Danno::Nessuno           ? Testo::NonAvviataIlleggibile
                                 : c.testo == Testo::SospesaIncerta ? Testo::NonAvviataIncerta
                                                                    : Testo::NonAvviataSospesa;
            EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + Messaggio(perche).arg(file));
        } else {
            EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + pagina->Str_InizioTaratura);
        }
        QDir(QFileInfo(path).absolutePath()).removeRecursively();
        TaraturaSospesa::FlagScrittura = TaraturaSospesa::NessunaScrittura;
    }
}

// Several files: each is offered in turn, and the first one answered Yes is dealt with alone.
TEST_F(OffertaSospesa, AYesDealsWithOneFileAndTheOthersWait) {
    Collegata(Vuota);
    const QString vuota = Salvate(Vuota, Danno::Nessuno);
    const QString altra = Salvate(UnitaB, Danno::Nessuno);
    {
        QFile precedente(TaraturaSospesa::PathPrecedente());
        QFile f(vuota);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        ASSERT_TRUE(precedente.open(QIODevice::WriteOnly));
        QByteArray testo = f.readAll();
        testo.truncate(testo.indexOf("Fine="));   // as the previous version wrote it
        precedente.write(testo);
    }
    prompts->answers = {Answer::No, Answer::Ok, Answer::Yes};
    EXPECT_EQ(pagina->OffriTaraturaSospesa(Occasione::Collegamento), Offerta::Richiesta);
    ASSERT_EQ(prompts->shown.size(), 3u);
    // The previous version's file first, then the folder's by name.
    EXPECT_TRUE(prompts->shown[0].text.contains(QDir::toNativeSeparators(TaraturaSospesa::PathPrecedente())));
    EXPECT_TRUE(prompts->shown[1].text.contains(QDir::toNativeSeparators(altra)));
    EXPECT_TRUE(prompts->shown[2].text.contains(QDir::toNativeSeparators(vuota)));
    EXPECT_EQ(TaraturaSospesa::FileScrittura, vuota);
    // The previous version's file without the map cannot say whether the run changed it.
    EXPECT_TRUE(prompts->shown[0].text.contains(Messaggio(Testo::MappaIgnota)));
    EXPECT_FALSE(prompts->shown[2].text.contains(Messaggio(Testo::MappaIgnota)));
}

// Start left the settings for later, and the page says why; forgotten at the next Start, nothing is left
// to say so, and the page has its start prompt again.
TEST_F(OffertaSospesa, AfterAFileIsForgottenThePageFollowsWhatIsLeft) {
    Collegata(UnitaA);
    for (const Danno danno : {Danno::Nessuno, Danno::Blocco3, Danno::Svuotato}) {
        SCOPED_TRACE(int(danno));
        const QString path = Salvate(UnitaA, danno);
        const Testo perche = danno == Danno::Nessuno ? Testo::NonAvviataSospesa : Testo::NonAvviataIlleggibile;
        prompts->answers = {Answer::No};
        pagina->CmdCalStart_Click();
        EXPECT_EQ(pagina->LblCalMsg->text(),
                  QStringLiteral("\n\n") + Messaggio(perche).arg(QDir::toNativeSeparators(path)));
        prompts->answers = {Answer::Forget, Answer::Yes};
        pagina->CmdCalStart_Click();
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(ModMain::FlagAvviaTaratura, 0) << "Start, pressed again, starts the run";
        EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + pagina->Str_InizioTaratura);
    }
}

}  // namespace
