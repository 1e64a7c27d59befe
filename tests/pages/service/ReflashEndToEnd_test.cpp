// The firmware update from the service page against the real communication process and its
// simulated unit, on the virtual clock: a unit with an older firmware is updated, comes back with the
// image's stamp and holds the data it had; the old-firmware parameter patch; key on or engine running
// and a bad image refused before anything is sent; a fault at each step with its class and message;
// the last block of a layout not in whole blocks padded with 0xFF.
#include "LiveUpdate.h"
#include "ReflashFixture.h"
#include "comm/ConfigFile.h"
#include "pages/service/Reflash.h"
#include "support/LiveUnit.h"
#include "comm/FrmSchermate.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/maps/FrmMatrix.h"
#include "ui/TwoRowTabStrip.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <functional>
#include <gtest/gtest.h>

namespace {

using live::LiveUnit;
using reflashtest::Clic;
using reflashtest::Configurazione;

const QString CRLF = QStringLiteral("\r\n");

// Sections that say nothing about the data an update keeps: the identification, live values, the
// error memory and its freeze frame.
const std::vector<std::string> NonConfrontate = {"[FW]", "[BLK_1]", "[ERROR_ECU]", "[FREEZE_FRAME]"};

class UpdateEndToEnd : public ::testing::Test {
protected:
    void Avvia(const QByteArray& opzioni = "stamp=older,key=off,rpm=0") {
        if (!unit) unit = std::make_unique<LiveUnit>(live::Clock::Virtual);
        unit->mapPorts(0, opzioni);
        unit->start();
        ASSERT_TRUE(unit->waitConnected(60));
        // The older firmware brought up the service page with the update offered.
        ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
        ASSERT_TRUE(pagina()->CmdUpdate->isEnabled());
    }
    FrmFirmware* pagina() const { return unit->mdi->frmFirmware; }
    QString Messaggio() const { return pagina()->LblMsg->text(); }

    // Update button, the tick that allows it, the start button (the update runs inside its handler).
    void Aggiorna() {
        Clic(pagina()->CmdUpdate);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10))
            << Messaggio().toStdString();
        inizio = unit->requests.size();
        Clic(pagina()->CmdOk);
    }
    // The unit commands sent since the start button, in order.
    std::vector<int> ComandiDopoInizio() const {
        std::vector<int> c;
        for (size_t i = inizio; i < unit->requests.size(); ++i) {
            const ByteString& r = unit->requests[i];
            if (r.size() > 11 && uint8_t(r[2]) == LineaTrama) c.push_back(uint8_t(r[11]));
        }
        return c;
    }
    std::vector<int> ComandiLineaDopo(size_t da) const {
        std::vector<int> c;
        for (size_t i = da; i < unit->requests.size(); ++i)
            if (unit->requests[i].size() > 2) c.push_back(uint8_t(unit->requests[i][2]));
        return c;
    }
    std::unique_ptr<LiveUnit> unit;
    size_t inizio = 0;
};

// The whole road: the unit's own data, the update, the reconnection with the image's stamp, and the
// same configuration as before (for old firmware, bar the six parameters the patch takes).
TEST_F(UpdateEndToEnd, AnOlderUnitIsUpdatedAndKeepsItsConfiguration) {
    const struct {
        const char* nome;
        QByteArray timbro;
        bool patch;
    } casi[] = {{"one version older", "older", false}, {"firmware of 15/01/2008", "010015012008", true}};
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.reset();
        ASSERT_NO_FATAL_FAILURE(Avvia("key=off,rpm=0,stamp=" + c.timbro));
        ASSERT_NO_FATAL_FAILURE(reflashtest::DatiPropri(*unit));
        // The installer's edit on the map page, then back to the service page.
        TwoRowTabStrip* schede = unit->mdi->frmSchermate->SSTab1;
        FrmMatrix* mappa = unit->mdi->frmMatrix;
        Clic(schede, PaginaMappaFasce);
        Clic(mappa->CmdUp);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        ASSERT_TRUE(mappa->CmdUndo->isEnabled());
        Clic(schede, PaginaServizio);
        const auto prima = Configurazione(*unit, "before.var");

        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
        EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(36));
        // Nothing else used the link meanwhile: no port search, no poll, no request of the window.
        for (int l : ComandiLineaDopo(inizio)) EXPECT_TRUE(l == LineaTrama || l == LineaAttesa) << l;
        // The live block is read once, for the backup file; never polled.
        const auto comandi = ComandiDopoInizio();
        EXPECT_EQ(std::count(comandi.begin(), comandi.end(), 0x0C), 1);
        // The unit holds its saved maps again: Undo is off at once, before the unit is read again.
        Clic(schede, PaginaMappaFasce);
        EXPECT_FALSE(mappa->CmdUndo->isEnabled());
        Clic(mappa->CmdUndo);
        EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

        ASSERT_TRUE(unit->waitConnected(60));
        EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
        const auto dopo = Configurazione(*unit, "after.var");
        for (const auto& [sezione, riga] : prima) {
            if (std::find(NonConfrontate.begin(), NonConfrontate.end(), sezione) != NonConfrontate.end()) continue;
            ASSERT_TRUE(dopo.count(sezione)) << sezione;
            if (sezione == "[BLK_5]" && c.patch) {
                // Parameter bytes 0 to 9 are the unit's, 10 to 15 the LPG default file's.
                const ByteString p = ModGlobFunct::ConvertiHexInStringa(riga), d = ModGlobFunct::ConvertiHexInStringa(dopo.at(sezione));
                const ByteString predefinita = ModGlobFunct::ConvertiHexInStringa(ConfigFile::LeggiBlocco5DaFile(ModMain::PathXarGpl));
                EXPECT_EQ(fake::hex(d.substr(5, 10)), fake::hex(p.substr(5, 10)));
                EXPECT_EQ(fake::hex(d.substr(15, 6)), fake::hex(predefinita.substr(15, 6)));
                continue;
            }
            EXPECT_EQ(dopo.at(sezione), riga) << sezione;
        }
    }
}

TEST_F(UpdateEndToEnd, KeyOnOrEngineRunningAndBadImagesAreRefusedBeforeAnythingIsSent) {
    const struct {
        const char* nome;
        QByteArray opzioni;
        const char* immagine;   // the image file replaced after start-up, or null
        int testo;               // dictionary text, or -1 for the page's own message
    } casi[] = {
        {"key on", "stamp=older,key=on,rpm=0", nullptr, 25},
        {"engine running", "stamp=older,key=on,rpm=850", nullptr, 25},
        {"no S2 record", "stamp=older,key=off,rpm=0", "S0030000FC\r\n", 26},
        {"records outside the sectors", "stamp=older,key=off,rpm=0", "[AdrFrmwarEcu]\r\n00FFC000\r\n", -1},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.reset();
        ASSERT_NO_FATAL_FAILURE(Avvia(c.opzioni));
        QString atteso = c.testo >= 0 ? Lingue.Voce(c.testo) : Reflash::Messaggio(Reflash::Testo::ImmagineFuoriSettori);
        if (c.immagine) {
            QByteArray img = c.immagine;
            if (c.testo < 0) img += reflashtest::RecordS2(0x001000, "outside").toLatin1() + "\r\n";
            unit->write("bin/Tessil560.frh", img);
        }
        const size_t da = unit->requests.size();
        Clic(pagina()->CmdUpdate);
        ASSERT_TRUE(unit->waitFor([&] { return Messaggio() == atteso; }, 10)) << Messaggio().toStdString();
        unit->waitFor([] { return false; }, 1);   // a second more of the program running
        for (int l : ComandiLineaDopo(da)) EXPECT_EQ(l, LineaTrama);   // no link mode, no wait: only polls
        for (size_t i = da; i < unit->requests.size(); ++i)
            if (unit->requests[i].size() > 11) {
                const int c = uint8_t(unit->requests[i][11]);
                EXPECT_TRUE(c == 0x0C || c == 0x0D || c == 0x0F) << "sent " << c;
            }
        EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        // The page held the installer for the update; after the refusal they can leave it.
        ASSERT_TRUE(pagina()->CmdCancel->isEnabled());
        Clic(pagina()->CmdCancel);
        EXPECT_TRUE(unit->mdi->frmSchermate->isEnabled());
        EXPECT_TRUE(unit->waitFor([] { return ModMain::FlagAggiornaFirmware == 0; }, 10));
        EXPECT_TRUE(unit->waitConnected(60));
    }
}

// A flash layout that leaves records of the image where the unit has no flash: the image loads, but
// the service page offers no update, says why, and lets the installer go elsewhere.
TEST_F(UpdateEndToEnd, AnImageThatCannotBeWrittenIsNotOfferedAndTheInstallerCanLeaveThePage) {
    unit = std::make_unique<LiveUnit>(live::Clock::Virtual);
    unit->write("bin/Flash.ini", "H00FC0000 - H00FC001F\r\nH00FF8000 - H00FFFFFF\r\n");
    ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
    ASSERT_TRUE(ModMain::ImmagineFirmwareValida);
    unit->mapPorts(0, "stamp=older,key=off,rpm=0");
    unit->start();
    ASSERT_TRUE(unit->waitConnected(60));
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    EXPECT_EQ(Messaggio(), Reflash::Messaggio(Reflash::Testo::ImmagineFuoriSettori));
    EXPECT_FALSE(pagina()->CmdUpdate->isEnabled());
    EXPECT_TRUE(unit->mdi->frmSchermate->isEnabled());
    EXPECT_TRUE(unit->mdi->frmCommutatore->isEnabled());
    unit->mdi->frmSchermate->SSTab1->setTab(0);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaGenerale);
}

// A fault at each step against the simulated unit: the class, the message, and the program still
// running (no hang) with the update panel waiting for the installer.
struct Guasto {
    const char* nome;
    uint8_t comando;        // the unit command the fault hits
    int volta;              // its occurrence within the update
    const char* regola;     // "refuse" or "silent"
    int32_t classe;
    int testo;              // the first of the two dictionary texts of the message
};

class UpdateFault : public UpdateEndToEnd, public ::testing::WithParamInterface<Guasto> {};

TEST_P(UpdateFault, EndsWithItsClassAndMessage) {
    const Guasto& g = GetParam();
    ASSERT_NO_FATAL_FAILURE(Avvia());
    // Counted by the unit from the moment it is told.
    unit->control(QByteArray(g.regola) + "=" + QByteArray::number(g.comando, 16).rightJustified(2, '0') + ":" +
                  QByteArray::number(g.volta));
    ASSERT_NO_FATAL_FAILURE(Aggiorna());
    const Reflash::Esito& e = pagina()->UltimoEsito();
    EXPECT_EQ(e.classe, g.classe);
    EXPECT_TRUE(Messaggio().startsWith(CRLF + Lingue.Voce(g.testo) + CRLF + Lingue.Voce(g.testo + 1))) << Messaggio().toStdString();
    if (g.classe >= Reflash::ErroreAvvio) {
        EXPECT_TRUE(Messaggio().contains(QDir::toNativeSeparators(pagina()->BackupSalvato().percorso)));
    }
    if (g.classe == Reflash::ErroreRipristino) {
        EXPECT_TRUE(Messaggio().contains(Lingue.VoceSezione(QStringLiteral("[FrmCompensaTbl]"), 1))) << Messaggio().toStdString();
        EXPECT_FALSE(Messaggio().contains(QStringLiteral("[COM_GAS]")));
        const auto c = ComandiDopoInizio();
        EXPECT_EQ(std::count(c.begin(), c.end(), int(EcuMemorizza)), 1);   // the rest was still stored
        EXPECT_EQ(std::count(c.begin(), c.end(), int(EcuScriviBlocco11)), 1);
    }
    // The program goes on: the panel waits for the installer, the ticks start nothing on the link.
    const size_t dopo = unit->requests.size();
    unit->waitFor([] { return false; }, 2);
    EXPECT_EQ(unit->requests.size(), dopo);
    EXPECT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
    EXPECT_TRUE(pagina()->CmdCancel->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    EveryStep, UpdateFault,
    ::testing::Values(Guasto{"BackupRead", EcuLeggiMappa, 3, "refuse", Reflash::ErroreBackup, 30},
                      Guasto{"Enter", EcuAvviaProgrammazione, 1, "refuse", Reflash::ErroreAvvio, 32},
                      Guasto{"Erase", EcuCancellaFlash, 1, "refuse", Reflash::ErroreCancellazione, 32},
                      Guasto{"BlockWrite", EcuScriviFlash, 5, "refuse", Reflash::ErroreScrittura, 32},
                      Guasto{"SilentWhileWriting", EcuScriviFlash, 8, "silent", Reflash::ErroreScrittura, 32},
                      Guasto{"Leave", EcuFineProgrammazione, 1, "refuse", Reflash::ErroreCancellazione, 32},
                      Guasto{"RestoreWrite", EcuScriviBlocco8, 1, "refuse", Reflash::ErroreRipristino, 34}),
    [](const ::testing::TestParamInfo<Guasto>& i) { return std::string(i.param.nome); });

// A layout whose span is not a whole number of blocks: the last block goes out padded with 0xFF, and
// the unit comes back with the identification it holds.
TEST_F(UpdateEndToEnd, TheLastBlockIsPaddedWithFF) {
    unit = std::make_unique<LiveUnit>(live::Clock::Virtual);
    const QByteArray id = QByteArray("\x01\x03\x12\x01\x20\x09", 6) + QByteArray("PADDED LAYOUT").leftJustified(32, ' ');
    unit->write("bin/Flash.ini", "H00FF8000 - H00FFC04F\r\n");
    unit->write("bin/Tessil560.frh", ("[AdrFrmwarEcu]\r\n00FFC000\r\n" + reflashtest::RecordS2(0xFFC000, id) + "\r\n" +
                                      reflashtest::RecordS2(0xFFC040, QByteArray(16, '\x5A')) + "\r\n")
                                         .toLatin1());
    ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
    ASSERT_TRUE(ModMain::ImmagineFirmwareValida);
    ASSERT_NO_FATAL_FAILURE(Avvia());
    ASSERT_NO_FATAL_FAILURE(Aggiorna());
    ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore);
    std::vector<ByteString> blocchi;
    for (size_t i = inizio; i < unit->requests.size(); ++i) {
        const ByteString& r = unit->requests[i];
        if (r.size() > 11 && uint8_t(r[2]) == LineaTrama && uint8_t(r[11]) == EcuScriviFlash) blocchi.push_back(r.substr(8));
    }
    ASSERT_EQ(blocchi.size(), 1u);
    const QByteArray atteso = id + QByteArray(26, '\xFF') + QByteArray(16, '\x5A') + QByteArray(48, '\xFF');
    EXPECT_EQ(fake::hex(blocchi[0].substr(5, 3)), "FF C0 00");
    EXPECT_EQ(fake::hex(blocchi[0].substr(8, 128)), fake::hex(ByteString(atteso.constData(), size_t(atteso.size()))));
    ASSERT_TRUE(unit->waitConnected(60));
    EXPECT_EQ(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
}

// Every spelling of a record that the loader takes is taken alike by the check, the erase list and the
// block writes: the update, against a unit served by ecusim that holds the installed image one
// version older, erases the unit and leaves it with the image whole. The program's image is the
// installed one spelled anew after the unit started.
TEST(UpdateImageSpelling, EveryRecordSpellingTheLoaderTakesIsWrittenWhole) {
    const struct {
        const char* nome;
        std::function<QString(const QString&)> scrivi;   // from the record's text after "S2"
        bool codificato;
        const char* fineRiga;
    } casi[] = {
        {"as installed", [](const QString& r) { return QStringLiteral("S2") + r; }, false, "\r\n"},
        {"a blank after S2", [](const QString& r) { return QStringLiteral("S2 ") + r; }, false, "\r\n"},
        {"a tab after S2", [](const QString& r) { return QStringLiteral("S2\t") + r; }, false, "\r\n"},
        {"blanks around the fields", [](const QString& r) { return QStringLiteral("S2  ") + r + QStringLiteral(" \t "); },
         false, "\r\n"},
        {"lower-case digits", [](const QString& r) { return QStringLiteral("S2") + r.toLower(); }, false, "\r\n"},
        {"bare line feeds", [](const QString& r) { return QStringLiteral("S2 ") + r; }, false, "\n"},
        {"coded form", [](const QString& r) { return QStringLiteral("S2 ") + r; }, true, "\r\n"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        const QByteArray installata = reflashtest::HashFlash(ModMain::ImmagineFlash);
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("stamp=older"), QStringLiteral("key=off"),
                                                         QStringLiteral("rpm=0")}));
        QStringList righe = ModMain::RigheImmagine(ModMain::PathFirmware);
        for (QString& r : righe)
            if (r.startsWith(QLatin1String("S2"))) r = c.scrivi(r.mid(2));
        if (c.codificato) ASSERT_TRUE(ModBlck::ScriviFileCodificato(ModMain::PathFirmware, righe));
        else unit.write("bin/Tessil560.frh", righe.join(QLatin1String(c.fineRiga)).toLatin1() + c.fineRiga);
        ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
        ASSERT_TRUE(ModMain::ImmagineFirmwareValida);

        unit.start();
        ASSERT_TRUE(unit.waitConnected(60));
        FrmFirmware* pagina = unit.mdi->frmFirmware;
        Clic(pagina->CmdUpdate);
        ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 10))
            << pagina->LblMsg->text().toStdString();
        Clic(pagina->CmdOk);
        EXPECT_EQ(pagina->UltimoEsito().classe, Reflash::NessunErrore) << pagina->LblMsg->text().toStdString();
        const auto unita = unit.unitReport();
        EXPECT_EQ(unita.at("flash"), installata);
        EXPECT_EQ(unita.at("incomplete"), "0");
        EXPECT_EQ(unita.at("programming"), "0");
        EXPECT_EQ(unit.unitFrames(EcuCancellaFlash), 1u);
    }
}

}  // namespace
