// Settings an autotuning run left behind when it never finished, end to end through the real
// communication process and the unit served from a process of its own: offered once the program
// started again has connected, written back to the unit they came from and confirmed by it (the file
// kept while the unit does not confirm it), left for later and said on every page while their unit is
// connected, forgotten, named to another unit (also one swapped in while the offer was up, or plugged
// in as the communication process dies during the write-back) and, from a file that cannot be read,
// only the way out of calibration mode; and the program itself killed in phase 5, run as a process of
// its own, its unit holding injector states 1, then started again with the file whole, damaged, or
// emptied with another unit connected first.
#include "comm/FrmSchermate.h"
#include "pages/autotuning/EseguiTaratura.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/service/RecoveryMessages.h"
#include "support/ChildProcesses.h"
#include "support/LiveUnit.h"
#include "ui/TwoRowTabStrip.h"
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QThread>
#include <csignal>
#include <deque>
#include <functional>
#include <map>
#include <unistd.h>

namespace {

using live::LiveUnit;
using TaraturaSospesa::Salvataggio;

// Waits on the real clock (processes ending, a program run as a process of its own), events served.
bool AttendiDavvero(const std::function<bool()>& fatto, double secondi) {
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
        if (t.elapsed() > secondi * 1000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// A map as the unit's report gives it: column after column, hex.
QByteArray InOrdineDellaCentralina(const Mappa& m) {
    QByteArray b;
    for (size_t k = 0; k < 552; ++k) b += char(m[k % 23][k / 23]);
    return b.toHex().toUpper();
}

QByteArray Valori(const std::vector<int32_t>& v) {
    QList<QByteArray> parti;
    for (int32_t x : v) parti << QByteArray::number(x);
    return parti.join(',');
}

std::vector<int32_t> Valori(const QByteArray& testo) {
    std::vector<int32_t> v;
    for (const QByteArray& x : testo.split(',')) v.push_back(x.toInt());
    return v;
}

class TaraturaNonFinita : public ::testing::Test {
protected:
    // The file cut at a line end, its first `righe` lines kept, as a write that never completed leaves it.
    static void Tronca(const QString& path, int righe) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        const QByteArray testo = f.readAll().split('\n').mid(0, righe).join('\n') + '\n';
        f.resize(0);
        f.seek(0);
        f.write(testo);
    }

    // Settings unlike what the unit holds now in each part that goes back: the injector type and
    // offsets, adaptivity on, an OBD map with corrections.
    static Salvataggio Diverso() {
        Salvataggio s{IdentitaDaTabella(), QDateTime::currentDateTime(), ModBlck::Blocchi[BloccoStato],
                      ModBlck::Blocchi[BloccoConfigurazione], ModBlck::MappaObd, std::nullopt};
        s.blocco2.Val[2] |= 0x08;
        s.blocco3.Val[4] = s.blocco3.Val[4] == 1 ? 2 : 1;
        for (int e = 17; e <= 24; ++e) s.blocco3.Val[size_t(e)] = e - 10;
        s.obd[3][0] = 4;
        s.obd[22][23] = 0xFE;
        return s;
    }

    // The unit's settings left by a run, and the program started again: their offer answered No.
    static void LasciatePerDopo(LiveUnit& unit) {
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0));
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(Diverso(), errore));
        unit.prompts->answers = {prompt::Answer::No};
        unit.restart();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() == 1; }, 30));
    }
};

TEST_F(TaraturaNonFinita, OfferedOnceTheUnitIsConnectedAndWrittenOnlyToItsOwnUnit) {
    struct Caso {
        const char* nome;
        std::deque<prompt::Answer> risposte;
        bool altraCentralina;      // the settings are another unit's
        bool danneggiato;          // the file cannot be read
        bool scambiataAllOfferta;  // another unit is connected while the offer is up
        bool scritto;              // the unit ends with the settings
        bool fileResta;
        int riquadri;              // the boxes that wait for an answer
    };
    using prompt::Answer;
    const std::vector<Caso> casi = {
        {"Yes: written back, confirmed, the file goes", {Answer::Yes}, false, false, false, true, false, 2},
        {"No: not now, the file stays", {Answer::No}, false, false, false, false, true, 1},
        {"Forget..., confirmed: forgotten", {Answer::Forget, Answer::Yes}, false, false, false, false, false, 2},
        {"Forget..., not confirmed: kept", {Answer::Forget, Answer::No}, false, false, false, false, true, 2},
        {"another unit: named, nothing written", {}, true, false, false, false, true, 1},
        {"a unit swapped in while the offer was up: nothing written", {Answer::Yes}, false, false, true, false, true, 2},
        {"a damaged file: only the way out of calibration mode, the file kept", {Answer::Yes}, false, true, false, false,
         true, 2},
        {"a damaged file, a unit swapped in while the offer was up: nothing written", {Answer::Yes}, false, true, true,
         false, true, 2},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0));
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(unit.prompts->shown.empty()) << "nothing to offer yet";

        Salvataggio s = Diverso();
        if (c.altraCentralina) s.centralina.produzione = std::array<int32_t, 4>{77, 5, 40, 8};
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
        const QString path = TaraturaSospesa::Path(s.centralina);
        if (c.danneggiato) Tronca(path, 5);
        const IdentitaCentralina propria = IdentitaDaTabella();
        const auto prima = unit.unitReport();

        unit.prompts->answers = c.risposte;
        unit.prompts->shown.clear();
        if (c.scambiataAllOfferta)
            prompt::setPresenter([&, prompts = unit.prompts](const prompt::Box& b) {
                if (b.buttons == prompt::Buttons::YesNoForget) unit.control("production=77:5:40:8");
                return prompts->next(b);
            });
        unit.restart();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(unit.waitFor([&] { return int(unit.prompts->shown.size()) >= c.riquadri; }, 30));
        // The write-back, when there is one, is over; the polling goes on.
        const size_t poi = unit.requests.size();
        ASSERT_TRUE(unit.waitFor([&] { return unit.unitFrames(0x0C, poi) >= 3; }, 30));
        EXPECT_EQ(int(unit.prompts->shown.size()), c.riquadri);
        EXPECT_TRUE(unit.prompts->notices.empty());

        const QString file = QDir::toNativeSeparators(path);
        const prompt::Box& offerta = unit.prompts->shown.at(0);
        EXPECT_TRUE(offerta.text.contains(file)) << offerta.text.toStdString();
        if (c.danneggiato) {
            // What the unit may be left in, and the way out of it.
            EXPECT_EQ(offerta.buttons, prompt::Buttons::YesNoForget);
            EXPECT_TRUE(offerta.text.contains(ModTaratura::Messaggio(ModTaratura::Testo::FileTroncato))) << offerta.text.toStdString();
            EXPECT_TRUE(offerta.text.endsWith(ModTaratura::Messaggio(ModTaratura::Testo::DomandaFuoriTaratura)));
            if (!c.scambiataAllOfferta) {
                EXPECT_EQ(unit.prompts->shown.back().text,
                          ModTaratura::Messaggio(ModTaratura::Testo::FuoriTaraturaFatto).arg(file));
            }
        } else if (c.altraCentralina) {
            EXPECT_EQ(offerta.buttons, prompt::Buttons::OkForget);
            EXPECT_TRUE(offerta.text.contains(s.centralina.Descrizione())) << offerta.text.toStdString();
            EXPECT_TRUE(offerta.text.contains(propria.Descrizione())) << offerta.text.toStdString();
        } else {
            // Whose they are, when they were saved, and what they hold.
            EXPECT_EQ(offerta.buttons, prompt::Buttons::YesNoForget);
            EXPECT_EQ(offerta.predefinita, prompt::Answer::No);
            EXPECT_TRUE(offerta.text.contains(propria.Descrizione())) << offerta.text.toStdString();
            for (auto t : {ModTaratura::Testo::ContenutoStato, ModTaratura::Testo::ContenutoConfigurazione,
                           ModTaratura::Testo::ContenutoObd})
                EXPECT_TRUE(offerta.text.contains(ModTaratura::Messaggio(t))) << offerta.text.toStdString();
            EXPECT_FALSE(offerta.text.contains(ModTaratura::Messaggio(ModTaratura::Testo::ContenutoMappa)));
        }
        if (c.scambiataAllOfferta) {
            // Asked again at the moment of writing: the unit now connected is another.
            EXPECT_TRUE(unit.prompts->shown.back().text.contains(QStringLiteral("serial number 77 of batch 5")))
                << unit.prompts->shown.back().text.toStdString();
        }
        if (c.scritto) {
            EXPECT_EQ(unit.prompts->shown.back().text, ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta));
        }

        // Judged from the unit itself.
        const auto dopo = unit.unitReport();
        if (c.scritto) {
            EXPECT_EQ(dopo.at("b3"), Valori(s.blocco3.Val));
            EXPECT_EQ(Valori(dopo.at("b2"))[2], s.blocco2.Val[2]);
            EXPECT_EQ(dopo.at("obd"), InOrdineDellaCentralina(s.obd));
        } else {
            for (const char* campo : {"b2", "b3", "obd", "map"}) EXPECT_EQ(dopo.at(campo), prima.at(campo)) << campo;
        }
        EXPECT_EQ(QFile::exists(path), c.fileResta);
        // Not asked again when the program reconnects to the same unit (the one swapped in is told
        // whose the settings are).
        const size_t riquadri = unit.prompts->shown.size();
        ModMain::FlagCollegamentoPerso = 1;
        ASSERT_TRUE(unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 10));
        ASSERT_TRUE(unit.waitConnected());
        unit.waitFor([] { return false; }, 0.5);
        EXPECT_EQ(unit.prompts->shown.size(), riquadri + (c.scambiataAllOfferta ? 1 : 0));
    }
}

// Left for later, the settings are offered again when Start is pressed: a new run would save the unit
// as it is now in their place. No run starts then, and the page says why.
TEST_F(TaraturaNonFinita, StartOffersThemAgainInsteadOfStartingARun) {
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(LasciatePerDopo(unit));

    unit.prompts->answers = {prompt::Answer::No};
    FrmAutotuning* pagina = unit.mdi->frmAutotuning;
    pagina->CmdCalStart->click();
    const bool armata = ModMain::FlagAvviaTaratura == 1;
    ModMain::FlagAvviaTaratura = 0;   // a run armed here would wait for ever for an engine nobody drives
    EXPECT_FALSE(armata);
    ASSERT_EQ(unit.prompts->shown.size(), 2u);
    EXPECT_EQ(unit.prompts->shown[1].text, unit.prompts->shown[0].text);
    unit.waitFor([] { return false; }, 1);
    EXPECT_NE(ModMain::StatoComunicazione, StatoTaratura);
    EXPECT_TRUE(pagina->CmdCalStart->isEnabled());
    const QString path = TaraturaSospesa::Path(IdentitaDaTabella());
    EXPECT_TRUE(QFile::exists(path));
    // The page says why nothing started, and what to do.
    EXPECT_EQ(pagina->LblCalMsg->text(),
              QStringLiteral("\n\n") + ModTaratura::Messaggio(ModTaratura::Testo::NonAvviataSospesa).arg(QDir::toNativeSeparators(path)));
}

// Left for later, the settings are said on every page while their unit is connected, as an unfinished
// update is: not while another unit is, and no more once they are written back. The autotuning page,
// which said why Start started nothing, follows too.
TEST_F(TaraturaNonFinita, LeftForLaterTheyAreSaidOnEveryPageWhileTheirUnitIsConnected) {
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(LasciatePerDopo(unit));
    const QString path = TaraturaSospesa::Path(IdentitaDaTabella());

    QLabel* striscia = unit.mdi->LblAggiornamentoSospeso;
    const QString testo = ModTaratura::Messaggio(ModTaratura::Testo::AvvisoSospesa).arg(QDir::toNativeSeparators(path));
    for (int scheda = 0; scheda < unit.mdi->frmSchermate->SSTab1->Tabs(); ++scheda) {
        SCOPED_TRACE(scheda);
        unit.mdi->frmSchermate->SSTab1->setTab(scheda);
        unit.waitFor([] { return false; }, 0.3);
        EXPECT_TRUE(striscia->isVisible());
        EXPECT_EQ(striscia->text(), testo);
    }

    // Another unit on the cable: told whose the settings are, and nothing on its pages.
    auto ricollega = [&unit] {
        ModMain::FlagCollegamentoPerso = 1;
        ASSERT_TRUE(unit.waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 10));
        ASSERT_TRUE(unit.waitConnected());
    };
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("production=77:5:40:8")}));
    ASSERT_NO_FATAL_FAILURE(ricollega());
    ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() == 2; }, 30));
    EXPECT_EQ(unit.prompts->shown[1].buttons, prompt::Buttons::OkForget);
    EXPECT_FALSE(striscia->isVisible());
    // Their unit back: offered, left for later, said again.
    unit.plugIn(0);
    unit.prompts->answers = {prompt::Answer::No};
    ASSERT_NO_FATAL_FAILURE(ricollega());
    ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() == 3; }, 30));
    unit.waitFor([] { return false; }, 0.3);
    EXPECT_TRUE(striscia->isVisible());
    EXPECT_EQ(striscia->text(), testo);

    // Start: left for later once more, then written back.
    unit.mdi->frmSchermate->SSTab1->setTab(PaginaTaratura);
    FrmAutotuning* pagina = unit.mdi->frmAutotuning;
    unit.prompts->answers = {prompt::Answer::No};
    pagina->CmdCalStart->click();
    EXPECT_EQ(pagina->LblCalMsg->text(),
              QStringLiteral("\n\n") + ModTaratura::Messaggio(ModTaratura::Testo::NonAvviataSospesa).arg(QDir::toNativeSeparators(path)));
    unit.prompts->answers = {prompt::Answer::Yes};
    pagina->CmdCalStart->click();
    ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() == 6; }, 30));
    EXPECT_EQ(unit.prompts->shown[5].text, ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta));
    unit.waitFor([] { return false; }, 0.3);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(striscia->isVisible());
    EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + pagina->Str_InizioTaratura);
    EXPECT_NE(ModMain::StatoComunicazione, StatoTaratura) << "no run started";
}

// A write-back the unit does not confirm (a write it refuses) is said part by part, and the file stays:
// the unit lacks what it refused, as its own state shows. Start, later, gives it all back.
TEST_F(TaraturaNonFinita, AWriteBackTheUnitDoesNotConfirmKeepsTheFile) {
    const struct {
        const char* nome;
        QByteArray guasto;   // on the unit's control surface before the write-back
        const char* parte;   // the part the unit lacks, in its report
        TaraturaSospesa::EsitoRipristino esito;
    } casi[] = {
        {"block 3 refused", "refuse=11:1", "b3", {true, false, true, true, true}},
        {"the OBD map refused", "refuse=17:1", "obd", {true, true, true, false, true}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0));
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        const Salvataggio s = Diverso();
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore));
        const QString path = TaraturaSospesa::Path(s.centralina);
        const auto prima = unit.unitReport();
        ASSERT_NE(prima.at(c.parte), c.parte == QByteArray("b3") ? Valori(s.blocco3.Val) : InOrdineDellaCentralina(s.obd));

        unit.control(c.guasto);
        unit.prompts->answers = {prompt::Answer::Yes};
        unit.restart();
        ASSERT_TRUE(unit.waitConnected());
        ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() >= 2; }, 30));
        unit.waitFor([] { return false; }, 0.5);
        ASSERT_EQ(unit.prompts->shown.size(), 2u);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(unit.prompts->shown[1].text, TestoRipristinoIncompleto(c.esito, path));
        EXPECT_EQ(unit.unitReport().at(c.parte), prima.at(c.parte));

        // The unit takes it all now.
        unit.prompts->answers = {prompt::Answer::Yes};
        unit.mdi->frmAutotuning->CmdCalStart->click();
        ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() >= 4; }, 30));
        EXPECT_EQ(unit.prompts->shown[3].text, ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta));
        EXPECT_FALSE(QFile::exists(path));
        const auto dopo = unit.unitReport();
        EXPECT_EQ(dopo.at("b3"), Valori(s.blocco3.Val));
        EXPECT_EQ(dopo.at("obd"), InOrdineDellaCentralina(s.obd));
    }
}

// The settings written back at the start, the communication program dying as their first write goes out and another
// car's unit plugged in meanwhile: the write-back goes on through the process started again only into the unit they
// are saved for, so the other unit gets nothing of them (judged from its own report); the file stays for their unit,
// and what is said of them is that they were not given back, and whose they are.
TEST_F(TaraturaNonFinita, AWriteBackCutWithAnotherUnitPluggedInGivesItNothing) {
    bool offerte = false, ucciso = false;   // the offer was up; PrjCom was killed
    LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0));
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("production=77:5:40:8")}));
    unit.plugIn(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    const Salvataggio s = Diverso();
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
    const QString path = TaraturaSospesa::Path(s.centralina);
    const auto altra = unit.unitReport(1);

    // Yes to their offer; PrjCom dies as the first frame that changes the unit goes out after it.
    unit.prompts->answers = {prompt::Answer::Yes};
    prompt::setPresenter([&, prompts = unit.prompts](const prompt::Box& b) {
        offerte = offerte || b.buttons == prompt::Buttons::YesNoForget;
        return prompts->next(b);
    });
    ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
        unit.requests.push_back(f);
        const uint8_t comando = f.size() > 11 && uint8_t(f[2]) == LineaTrama ? uint8_t(f[11]) : 0;
        const bool cambia = comando == EcuScriviBlocco2 || comando == EcuScriviBlocco3 || comando == EcuScriviMappaObd;
        if (offerte && !ucciso && cambia) {
            ucciso = true;
            unit.plugIn(1);
            LiveUnit::killPrjCom();
        }
    };
    unit.restart();
    ASSERT_TRUE(unit.waitFor([&] {
        return ucciso && ModMain::StatoComunicazione == StatoConnesso && ModBlck::Blocchi[BloccoProduzione].Val[0] == 77;
    }, 60)) << "offered: " << offerte;
    const size_t poi = unit.requests.size();
    ASSERT_TRUE(unit.waitFor([&] { return unit.unitFrames(EcuLeggiBlocco1, poi) >= 3; }, 30));

    const auto dopo = unit.unitReport(1);
    for (const char* campo : {"b2", "b3", "obd", "map"})
        EXPECT_EQ(dopo.at(campo).toStdString(), altra.at(campo).toStdString()) << campo;
    EXPECT_TRUE(QFile::exists(path));
    std::string detti;
    bool nonRiscritte = false, diChi = false;
    for (const prompt::Box& b : unit.prompts->shown) {
        detti += "[" + b.text.toStdString() + "]\n";
        nonRiscritte = nonRiscritte || b.text.contains(QStringLiteral("could not be given back its settings"));
        diChi = diChi || (b.text.contains(QStringLiteral("serial number 1234 of batch 42")) &&
                          b.text.contains(QStringLiteral("serial number 77 of batch 5")));
        EXPECT_FALSE(b.text == ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta)) << detti;
    }
    EXPECT_TRUE(nonRiscritte) << detti;
    EXPECT_TRUE(diChi) << detti;
}

// A live process whose program is `percorso` (an orphan of a program killed, too), or none.
bool ProcessoInVita(const QString& percorso) {
    for (const QString& voce : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        bool numero = false;
        voce.toInt(&numero);
        if (!numero || QFileInfo(QStringLiteral("/proc/%1/exe").arg(voce)).symLinkTarget() != percorso) continue;
        QFile stato(QStringLiteral("/proc/%1/stat").arg(voce));
        if (stato.open(QIODevice::ReadOnly) && stato.readAll().split(' ').value(2) != "Z") return true;
    }
    return false;
}

// The program itself dies in phase 5 (a crash, a flat battery): the real program, run as a process of
// its own with the scripted operator starting a run by itself, is killed once the unit runs on gas in
// calibration mode. The unit stays so; the program started again says what the run left. The program,
// its communication program and the unit keep the test's virtual clock; the operator's lines reach the
// unit through its control file before the next request, and the unit stops itself at the request where
// the program is to die, so however busy the machine, the program dies at the same point of its run.
class ProgrammaUcciso : public TaraturaNonFinita {
protected:
    // The unit (holding injector states 1, as a configuration file written leaves them) with an OBD map
    // with corrections, for the run to clear and the restore to give back; the program killed in phase
    // 5. `prima`: what the unit held before the run.
    void UccidiInFaseCinque(LiveUnit& unit, std::map<QByteArray, QByteArray>& prima) {
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(
            0, {QStringLiteral("reducer=70"), QStringLiteral("seed=5"), QStringLiteral("injstates=1"),
                QStringLiteral("delayms=1"), QStringLiteral("control=") + unit.path("control.txt")}));
        // The program finds its installation as the folder above its own: it and its communication
        // program go into this installation's bin.
        for (const char* nome : {"GasTool", "PrjCom"}) {
            const QByteArray da = QByteArray(ROOT_DIR "/bin/") + nome, a = unit.path("bin/").toLocal8Bit() + nome;
            ASSERT_TRUE(::link(da.constData(), a.constData()) == 0 ||
                        QFile::copy(QString::fromLocal8Bit(da), QString::fromLocal8Bit(a)));
        }
        QFile parametri(QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/ParaTun_fast.txt"));
        ASSERT_TRUE(parametri.open(QIODevice::ReadOnly));
        unit.write("lng/ParaTun.txt",
                   parametri.readAll() +
                       "Attesa minimo ms=100\r\nNum Campioni minimo=1\r\nAttesa massimo ms=100\r\nNum Campioni massimo=1\r\n"
                       "Prima attesa ms=0\r\nAttesa corr inj ms=600\r\nNum Campioni corr inj=1\r\n");

        unit.start();
        ASSERT_TRUE(unit.waitConnected(60));
        ModBlck::MappaObd[3][0] = 4;
        ModBlck::MappaObd[22][23] = 0xFE;
        ModBlck::MappaObdUndo = Mappa{};
        ModMain::RichiediComando(RicScriviMappaObd);
        ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 30));
        path = TaraturaSospesa::Path(IdentitaDaTabella());
        unit.mdi.reset();
        ModPipe::ImpostaTrasporto(nullptr);
        ASSERT_TRUE(AttendiDavvero([] { return LiveUnit::prjcomPid() <= 0; }, 30));
        prima = unit.unitReport();
        ASSERT_NE(prima.at("obd"), InOrdineDellaCentralina(Mappa{}));
        const std::vector<int32_t> b3 = Valori(prima.at("b3"));
        for (int e = 13; e <= 16; ++e) ASSERT_EQ(b3.at(size_t(e)), 1) << "injector state, element " << e;

        // The unit stops at the third write of block 3 from now: the injector type (phase 2), cylinder 1
        // alone on gas, then cylinder 2 joining it, once cylinder 1 has run on gas in calibration mode.
        unit.control("halt=11:3");
        const pid_t ecusim = fake::childProcessNamed("ecusim");
        ASSERT_GT(ecusim, 0);
        QProcess programma;
        QProcessEnvironment ambiente = QProcessEnvironment::systemEnvironment();
        ambiente.insert(QStringLiteral("GASTOOL_AUTOTUNE_OPERATOR"), unit.path("control.txt"));
        ambiente.insert(QStringLiteral("GASTOOL_AUTOTUNE_START"), QStringLiteral("1"));
        ambiente.insert(QStringLiteral("GASTOOL_SKIP_SPLASH"), QStringLiteral("1"));
        ambiente.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        programma.setProcessEnvironment(ambiente);
        programma.start(unit.path("bin/GasTool"), {});
        ASSERT_TRUE(programma.waitForStarted(10000));
        // A guard for a run that never gets there, far beyond any busy machine.
        const bool fermata = AttendiDavvero([&] { return fake::processState(ecusim) == 'T'; }, 100);
        programma.kill();
        ASSERT_TRUE(programma.waitForFinished(10000));
        ::kill(ecusim, SIGCONT);
        ASSERT_TRUE(fermata) << programma.readAllStandardError().toStdString();

        // The unit runs on gas in calibration mode with the run's settings; what it had is on disk.
        const auto lasciata = unit.unitReport();
        EXPECT_TRUE(InTaraturaAGas(unit));
        EXPECT_NE(lasciata.at("b3"), prima.at("b3"));
        EXPECT_NE(lasciata.at("obd"), prima.at("obd"));
        ASSERT_TRUE(QFile::exists(path));
        // Its communication program ends with it.
        ASSERT_TRUE(AttendiDavvero([&] { return !ProcessoInVita(unit.path("bin/PrjCom")); }, 30));
    }
    // The program started again on the installation the killed one left, the offer answered Yes.
    void Riavvia(LiveUnit& unit) {
        unit.prompts->answers = {prompt::Answer::Yes};
        ModMain::StatoComunicazione = StatoNonConnesso;
        unit.start();   // the program killed left no window to end
        ASSERT_TRUE(unit.waitConnected(60));
        ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() >= 2; }, 60));
    }
    static bool InTaraturaAGas(const LiveUnit& unit) {
        const std::vector<int32_t> b2 = Valori(unit.unitReport().at("b2"));
        return b2.size() > 2 && b2[0] == 3 && b2[1] == 3 && (b2[2] & 0x02);
    }

    QString path;   // the unit's file of saved settings
};

// Told to, the program gives the unit back what it had before the run, in one pass: also the injector
// states 1 that leaving calibration mode would turn into 3 were it left after block 3 was written.
TEST_F(ProgrammaUcciso, InPhaseFiveTheSettingsAreGivenBackAtTheNextStart) {
    LiveUnit unit(live::Clock::Virtual);
    std::map<QByteArray, QByteArray> prima;
    ASSERT_NO_FATAL_FAILURE(UccidiInFaseCinque(unit, prima));
    ASSERT_NO_FATAL_FAILURE(Riavvia(unit));
    const QString offerta = unit.prompts->shown[0].text;
    EXPECT_TRUE(offerta.contains(IdentitaDaTabella().Descrizione())) << offerta.toStdString();
    EXPECT_TRUE(offerta.contains(ModTaratura::Messaggio(ModTaratura::Testo::ContenutoObd))) << offerta.toStdString();
    EXPECT_EQ(unit.prompts->shown[1].text, ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta));
    EXPECT_FALSE(QFile::exists(path));
    // Given back: out of calibration mode, on petrol once the unit has changed over, with its blocks
    // and maps as before the run.
    ASSERT_TRUE(unit.waitFor([&] { return unit.unitReport().at("b2") == prima.at("b2"); }, 30))
        << unit.unitReport().at("b2").toStdString() << " / " << prima.at("b2").toStdString();
    const auto dopo = unit.unitReport();
    for (const char* campo : {"b3", "obd", "map", "params"}) EXPECT_EQ(dopo.at(campo), prima.at(campo)) << campo;
}

// The file damaged after the program died (cut short, emptied): the box says so and what the unit may be
// left in, and Yes takes the unit out of calibration mode and back to petrol, which needs nothing of the
// file. The file stays until the installer forgets it; the strip above the pages, which said the unit may
// still be in calibration mode, then says it is out of it and what may still be as the run left it.
TEST_F(ProgrammaUcciso, InPhaseFiveWithTheFileDamagedTheUnitIsTakenOutOfCalibrationMode) {
    LiveUnit unit(live::Clock::Virtual);
    std::map<QByteArray, QByteArray> prima;
    ASSERT_NO_FATAL_FAILURE(UccidiInFaseCinque(unit, prima));
    Tronca(path, 0);   // emptied
    QString strisciaAllOfferta;
    prompt::setPresenter([&, prompts = unit.prompts](const prompt::Box& b) {
        if (b.buttons == prompt::Buttons::YesNoForget) strisciaAllOfferta = unit.mdi->LblAggiornamentoSospeso->text();
        return prompts->next(b);
    });
    ASSERT_NO_FATAL_FAILURE(Riavvia(unit));
    const QString file = QDir::toNativeSeparators(path);
    EXPECT_EQ(strisciaAllOfferta, ModTaratura::Messaggio(ModTaratura::Testo::AvvisoIlleggibile).arg(file));
    const QString fuori = Recupero::Messaggio(Recupero::Testo::AvvisoIlleggibileFuoriTaratura).arg(file);
    EXPECT_TRUE(unit.waitFor([&] { return unit.mdi->LblAggiornamentoSospeso->text() == fuori; }, 10))
        << unit.mdi->LblAggiornamentoSospeso->text().toStdString();
    EXPECT_TRUE(unit.mdi->LblAggiornamentoSospeso->isVisible());
    const QString offerta = unit.prompts->shown[0].text;
    EXPECT_TRUE(offerta.startsWith(ModTaratura::Messaggio(ModTaratura::Testo::IlleggibileStessaCentralina)
                                       .arg(file, ModTaratura::Messaggio(ModTaratura::Testo::FileVuoto),
                                            IdentitaDaTabella().Descrizione())))
        << offerta.toStdString();
    EXPECT_EQ(unit.prompts->shown[1].text, ModTaratura::Messaggio(ModTaratura::Testo::FuoriTaraturaFatto).arg(file));
    EXPECT_TRUE(QFile::exists(path));
    // The unit's own block 2: petrol selected, calibration mode left; it changes over by itself.
    const std::vector<int32_t> b2 = Valori(unit.unitReport().at("b2"));
    ASSERT_GT(b2.size(), 2u);
    EXPECT_EQ(b2[0], 0) << "petrol selected";
    EXPECT_EQ(b2[2] & 0x02, 0) << "calibration mode left";
    EXPECT_TRUE(unit.waitFor([&] { return Valori(unit.unitReport().at("b2"))[1] == 0; }, 30)) << "on petrol";
}

// The file emptied after the program died in phase 5, and another unit on the cable at the next start:
// the file's own name says whose it is, so that unit is told it is another unit's, is never offered to
// leave calibration mode for it, and can be calibrated meanwhile. Connected again, the unit the file
// names is taken out of calibration mode on Yes: petrol selected, and the dashboard switch changes fuel
// again. Each unit judged from its own state. On the test's clock, as the other cases: a busy machine
// delays the units' answers in real time, never past the link's wait for them.
TEST_F(ProgrammaUcciso, InPhaseFiveWithTheFileEmptiedAnotherUnitIsToldItIsAnotherUnitsFile) {
    LiveUnit unit(live::Clock::Virtual);
    std::map<QByteArray, QByteArray> prima;
    ASSERT_NO_FATAL_FAILURE(UccidiInFaseCinque(unit, prima));
    ASSERT_TRUE(QFile::resize(path, 0));
    const QString file = QDir::toNativeSeparators(path);
    const QString unitaA = IdentitaDaTabella().Descrizione();
    const auto lasciataA = unit.unitReport();

    // Unit B, another serial number, on the cable.
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(
        0, {QStringLiteral("production=77:5:40:8"), QStringLiteral("reducer=70"), QStringLiteral("fuel=petrol")}));
    const auto primaB = unit.unitReport();
    unit.prompts->answers.clear();   // each box's own default
    ModMain::StatoComunicazione = StatoNonConnesso;
    unit.start();
    ASSERT_TRUE(unit.waitConnected(60));
    ASSERT_TRUE(unit.waitFor([&] { return !unit.prompts->shown.empty(); }, 60));
    unit.waitFor([] { return false; }, 1);
    ASSERT_EQ(unit.prompts->shown.size(), 1u);
    const prompt::Box& aB = unit.prompts->shown[0];
    EXPECT_EQ(aB.buttons, prompt::Buttons::OkForget) << "B is never offered to leave calibration mode";
    EXPECT_EQ(aB.text, ModTaratura::Messaggio(ModTaratura::Testo::AltraIlleggibile)
                           .arg(unitaA, file, ModTaratura::Messaggio(ModTaratura::Testo::FileVuoto),
                                IdentitaDaTabella().Descrizione()));
    EXPECT_FALSE(unit.mdi->LblAggiornamentoSospeso->isVisible());
    // B can be calibrated: Start starts a run (cancelled here, in phase 1).
    FrmAutotuning* pagina = unit.mdi->frmAutotuning;
    unit.mdi->frmSchermate->SSTab1->setTab(PaginaTaratura);
    bool iniziata = false;
    // The run holds the program's tick: it is cancelled from inside its own waits.
    const auto annulla = unit.every(20, [&] {
        if (ModMain::StatoComunicazione != StatoTaratura || ModTaratura::FaseTaratura != 1) return;
        iniziata = true;
        pagina->CmdCalCancel->click();
    });
    pagina->CmdCalStart->click();
    ASSERT_TRUE(unit.waitFor([&] { return iniziata && ModMain::StatoComunicazione == StatoConnesso; }, 60));
    EXPECT_EQ(unit.prompts->shown.size(), 1u);
    EXPECT_TRUE(QFile::exists(path));
    const auto dopoB = unit.unitReport();
    for (const char* campo : {"b2", "b3", "obd", "map"}) EXPECT_EQ(dopoB.at(campo), primaB.at(campo)) << "B " << campo;
    const auto oraA = unit.unitReport(0);
    for (const char* campo : {"b2", "b3", "obd", "map"})
        EXPECT_EQ(oraA.at(campo), lasciataA.at(campo)) << "A untouched while B was connected: " << campo;

    // Unit A back: the file is its own; Yes takes it out of calibration mode.
    unit.plugIn(0);
    unit.prompts->answers = {prompt::Answer::Yes};
    ModMain::FlagCollegamentoPerso = 1;
    ASSERT_TRUE(unit.waitFor([&] { return unit.prompts->shown.size() >= 3; }, 60));
    const QString offerta = unit.prompts->shown[1].text;
    EXPECT_TRUE(offerta.startsWith(ModTaratura::Messaggio(ModTaratura::Testo::IlleggibileStessaCentralina)
                                       .arg(file, ModTaratura::Messaggio(ModTaratura::Testo::FileVuoto), unitaA)))
        << offerta.toStdString();
    EXPECT_EQ(unit.prompts->shown[2].text, ModTaratura::Messaggio(ModTaratura::Testo::FuoriTaraturaFatto).arg(file));
    const std::vector<int32_t> b2 = Valori(unit.unitReport().at("b2"));
    ASSERT_GT(b2.size(), 2u);
    EXPECT_EQ(b2[0], 0) << "petrol selected";
    EXPECT_EQ(b2[2] & 0x02, 0) << "calibration mode left";
    EXPECT_EQ(b2[2] & 0x01, 0) << "the changeover back on the dashboard switch";
    // The driver's switch selects gas again.
    unit.control("switch=1");
    EXPECT_EQ(Valori(unit.unitReport().at("b2"))[0], 3) << "gas selected by the dashboard switch";
    // The file stays until it is forgotten, and every page says so.
    EXPECT_TRUE(QFile::exists(path));
    ASSERT_TRUE(unit.waitFor([&] { return unit.mdi->LblAggiornamentoSospeso->isVisible(); }, 10));
    EXPECT_EQ(unit.mdi->LblAggiornamentoSospeso->text(),
              Recupero::Messaggio(Recupero::Testo::AvvisoIlleggibileFuoriTaratura).arg(file));
    unit.prompts->answers = {prompt::Answer::Forget, prompt::Answer::Yes};
    pagina->CmdCalStart->click();
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + pagina->Str_InizioTaratura);
    EXPECT_FALSE(unit.mdi->LblAggiornamentoSospeso->isVisible());
}

}  // namespace
