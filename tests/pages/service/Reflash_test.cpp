// The firmware update from the service page against the fake unit: the whole exchange in order, the
// unit's data saved to a file and written back after the erase, the old-firmware parameter patch,
// the permission and image checks, a failure at every step with its message, running the update
// again after a failure, and the main window kept off the link while it runs.
#include "ReflashFixture.h"
#include "comm/StatusTexts.h"
#include "comm/ConfigFile.h"
#include "comm/FrmSchermate.h"
#include "ui/TwoRowTabStrip.h"
#include "lingue/ClsLingue.h"
#include "link/LinkSteps.h"
#include "link/ModBlck.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/service/RecoveryMessages.h"
#include "pages/service/Reflash.h"
#include "startup/ModMain.h"
#include "ui/Shape.h"
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QRegularExpression>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

using namespace reflashtest;

const QString CRLF = QStringLiteral("\r\n");

// The link's two waits as the sequence shows them.
std::string AttesaLunga() { return "8:" + std::to_string(int(ModBlck::steps::longWaitMs())); }
std::string AttesaNormale() { return "8:" + std::to_string(int(ModBlck::steps::normalWaitMs())); }

std::vector<std::string> Ripeti(const std::string& t, int n) { return std::vector<std::string>(size_t(n), t); }
void Accoda(std::vector<std::string>& a, const std::vector<std::string>& b) { a.insert(a.end(), b.begin(), b.end()); }

// The backup's reads, in the unit's order: identification and blocks 2, 3, 5; the map in five chunks;
// its parameters; the OBD map; blocks 6, 7, 8, 9, 11; and blocks 1, 4, 10 for a whole configuration file.
std::vector<std::string> LettureBackup() {
    std::vector<std::string> s = {"6:21", "6:0D", "6:0E", "6:2B"};
    Accoda(s, Ripeti("6:12", 5));
    s.push_back("6:31");
    Accoda(s, Ripeti("6:16", 5));
    Accoda(s, {"6:3C", "6:36", "6:37", "6:38", "6:41", "6:0C", "6:0F", "6:1A"});
    return s;
}

std::vector<std::string> Programmazione(int blocchi) {
    std::vector<std::string> s = {AttesaLunga(), "6:06", "6:07", AttesaNormale()};
    Accoda(s, Ripeti("6:08", blocchi));
    Accoda(s, {AttesaLunga(), "6:0A", AttesaNormale()});
    return s;
}

// Once the new firmware runs: who the unit is (its identification and production data), then the
// writes and the store.
std::vector<std::string> Ripristino() {
    std::vector<std::string> s = {"6:21", "6:2B", "6:10", "6:11", "6:32", "6:2C"};
    Accoda(s, Ripeti("6:13", 5));
    Accoda(s, Ripeti("6:17", 5));
    Accoda(s, {"6:3D", "6:39", "6:3A", "6:3B", "6:42", "6:14", "6:1D", "6:1E", AttesaLunga(), "6:15", AttesaNormale()});
    return s;
}

// What the restore wrote, read back: blocks 2 and 3, the map parameters, block 5, both maps, blocks 6 to 9 and 11.
std::vector<std::string> Verifica() {
    std::vector<std::string> s = {"6:0D", "6:0E", "6:31", "6:2B"};
    Accoda(s, Ripeti("6:12", 5));
    Accoda(s, Ripeti("6:16", 5));
    Accoda(s, {"6:3C", "6:36", "6:37", "6:38", "6:41"});
    return s;
}

// The 128-byte blocks of the loaded image that hold anything but 0xFF.
int BlocchiNonVuoti() {
    int n = 0;
    const auto& img = ModMain::ImmagineFlash;
    for (size_t o = 0; o < img.size(); o += 128)
        if (std::any_of(img.begin() + o, img.begin() + std::min(img.size(), o + 128), [](uint8_t b) { return b != 0xFF; })) ++n;
    return n;
}

class Aggiornamento : public ReflashTest {
protected:
    // Leaves the update panel as the installer does (answering the question when there is one) and
    // lets the main window reconnect, which brings the service page up again.
    void ChiudiERiconnetti() {
        if (pagina()->CmdCancel->isEnabled()) {
            prompts->answers.push_back(prompt::Answer::Yes);
            Clic(pagina()->CmdCancel);
            prompts->answers.clear();
        }
        ASSERT_EQ(ModMain::FlagAggiornaFirmware, 2);
        Tick();   // closes the panel and asks for a reconnection
        Tick();   // reconnects
        ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        ASSERT_TRUE(pagina()->CmdUpdate->isEnabled());
        link->clearRecording();
        prompts->shown.clear();
    }

    void AttendiDatiRipristinati() {
        for (const auto& [b, dati] : blocchiIniziali) EXPECT_EQ(fake::hex(link->blockData(b)), fake::hex(dati)) << "block " << b;
        EXPECT_EQ(link->mapCorrection, mappaIniziale);
        EXPECT_EQ(link->mapObd, obdIniziale);
    }
    // The path of the one backup file written, or empty.
    QString FileBackup() const {
        QStringList trovati;
        for (const char* d : {"Kest/ConfigLPG", "Kest/ConfigCNG"})
            for (const QString& f : QDir(Radice(QString::fromLatin1(d))).entryList({QStringLiteral("*.var")}, QDir::Files))
                trovati << Radice(QString::fromLatin1(d)) + QLatin1Char('/') + f;
        return trovati.size() == 1 ? trovati.front() : QString();
    }
};

TEST_F(Aggiornamento, TheWholeUpdateRunsInOrderAndTheUnitGetsItsDataBack) {
    Aggiorna();
    std::vector<std::string> atteso = LettureBackup();
    Accoda(atteso, Programmazione(BlocchiNonVuoti()));
    Accoda(atteso, Ripristino());
    Accoda(atteso, Verifica());
    EXPECT_EQ(Sequenza(), atteso);

    EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
    EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(36));
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 2);
    EXPECT_TRUE(mdi->frmSchermate->isEnabled());
    EXPECT_FALSE(pagina()->ShpBarUpDate->isVisible());
    EXPECT_EQ(pagina()->LblBackBar->text(), QString());
    EXPECT_EQ(link->storeCount, 1);
    AttendiDatiRipristinati();
    EXPECT_EQ(link->mapParameters, parametriIniziali);   // firmware of 22/02/2008: no patch

    // The map chunks go back with the very payload they were read with.
    const auto chunk = Trame(EcuScriviMappa);
    ASSERT_EQ(chunk.size(), 5u);
    const int offsets[5] = {0, 110, 220, 330, 440}, lengths[5] = {110, 110, 110, 110, 112};
    for (int k = 0; k < 5; ++k) {
        EXPECT_EQ(uint8_t(chunk[k][4]) + 256 * uint8_t(chunk[k][5]), offsets[k]);
        EXPECT_EQ(uint8_t(chunk[k][6]), lengths[k]);
        EXPECT_EQ(chunk[k].size(), size_t(4 + 3 + lengths[k] + 1));
    }

    // The flash the blocks describe is exactly the image: every frame 41 02 87 08 00 A2 A1 A0, 128
    // bytes, XOR; the blank blocks are the ones not sent.
    std::vector<uint8_t> flash(ModMain::ImmagineFlash.size(), 0xFF);
    for (const ByteString& f : Trame(EcuScriviFlash)) {
        ASSERT_EQ(f.size(), 137u);
        EXPECT_EQ(fake::hex(f.substr(0, 5)), "41 02 87 08 00");
        EXPECT_EQ(ModBlck::CalcolaChecksum(f), 0);
        const int64_t a = (uint8_t(f[5]) << 16 | uint8_t(f[6]) << 8 | uint8_t(f[7])) - ModMain::SettoriFlash[0].Inizio;
        for (int i = 0; i < 128; ++i) flash[size_t(a + i)] = uint8_t(f[size_t(8 + i)]);
    }
    EXPECT_EQ(flash, ModMain::ImmagineFlash);
}

TEST_F(Aggiornamento, TheProgressShowsEachPhaseOverTheBar) {
    std::map<int, std::vector<QString>> testi;
    std::vector<int> larghezze;
    bool restoBloccato = true;
    dopoTrama = [&](const ByteString& f) {
        const int c = uint8_t(f[3]);
        testi[c].push_back(pagina()->LblBackBar->text());
        if (c == EcuScriviFlash) {
            larghezze.push_back(pagina()->ShpBarUpDate->width());
            restoBloccato = restoBloccato && !pagina()->FrmCom->isEnabled() && !pagina()->Frmtasti->isEnabled() &&
                            !pagina()->FrmLingua->isEnabled() && !mdi->frmSchermate->isEnabled() &&
                            !pagina()->CmdCancel->isEnabled() && !pagina()->CmdOk->isEnabled();
        }
    };
    Aggiorna();
    const QString rilettura = Recupero::Messaggio(Recupero::Testo::FaseRilettura);
    const struct {
        int comando;
        QString testo;
    } casi[] = {{0x0C, Lingue.Voce(3)},         {EcuAvviaProgrammazione, Lingue.Voce(4)}, {EcuCancellaFlash, Lingue.Voce(43)},
                {EcuScriviFlash, Lingue.Voce(44)}, {EcuFineProgrammazione, Lingue.Voce(45)}, {EcuScriviBlocco2, Lingue.Voce(46)},
                {EcuComando1E, Lingue.Voce(46)}, {EcuMemorizza, Lingue.Voce(47)},        {0x0E, rilettura}};
    for (const auto& c : casi) {
        ASSERT_FALSE(testi[c.comando].empty()) << c.comando;
        EXPECT_EQ(testi[c.comando].back(), c.testo) << c.comando;
    }
    // From the second block on the bar measures the part of the image written (the first still shows the pauses).
    ASSERT_GT(larghezze.size(), 2u);
    EXPECT_TRUE(std::is_sorted(larghezze.begin() + 1, larghezze.end()));
    EXPECT_GT(larghezze.back(), pagina()->LblBackBar->width() / 2);
    EXPECT_TRUE(restoBloccato);
    EXPECT_TRUE(pagina()->FrmCom->isEnabled() && pagina()->Frmtasti->isEnabled());
}

TEST_F(Aggiornamento, OldFirmwareTakesTheLastSixParametersFromTheLpgDefaultFile) {
    const ByteString predefinito =
        fake::replyData(ModGlobFunct::ConvertiHexInStringa(ConfigFile::LeggiBlocco5DaFile(ModMain::PathXarGpl)));
    ASSERT_EQ(predefinito.size(), 16u);
    const struct {
        const char* timbro;
        bool patch;
    } casi[] = {{"010015012008", true}, {"010221022008", true}, {"010222022008", false}, {"010201032008", false},
                {"010231122007", true}};
    for (const auto& c : casi) {
        link->setBlockData(BloccoFirmware, Identificazione(c.timbro));
        link->mapParameters = parametriIniziali;
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore) << c.timbro;
        for (int k = 0; k < 16; ++k)
            EXPECT_EQ(link->mapParameters[k], k >= 10 && c.patch ? uint8_t(predefinito[k]) : parametriIniziali[k])
                << c.timbro << " byte " << k;
        // What the backup file keeps for the restore is a well-formed frame of those bytes.
        ::Reflash::Backup letto;
        QString problema;
        ASSERT_TRUE(::Reflash::CaricaFileBackup(pagina()->BackupSalvato().percorso, letto, problema)) << problema.toStdString();
        EXPECT_EQ(fake::replyData(letto.trame[::Reflash::SezioneParametriRipristino]),
                  ByteString(link->mapParameters.begin(), link->mapParameters.end()));
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    }
}

TEST_F(Aggiornamento, ADamagedDefaultParameterLineStopsTheUpdateBeforeAnythingChanges) {
    link->setBlockData(BloccoFirmware, Identificazione("010015012008"));
    const std::string buona = ConfigFile::LeggiBlocco5DaFile(ModMain::PathXarGpl);
    const struct {
        const char* nome;
        std::string riga;
    } casi[] = {{"checksum", buona.substr(0, buona.size() - 2) + (buona.substr(buona.size() - 2) == "00" ? "01" : "00")},
                {"cut short", buona.substr(0, buona.size() - 4)},
                {"not hex", buona.substr(0, 10) + "ZZ" + buona.substr(12)},
                {"the reply to another read", ModGlobFunct::ConvertiStringaInHex(fake::unitReply(EcuLeggiBlocco3, ByteString(16, '\x01')))}};
    QFile originale(ModMain::PathXarGpl);
    ASSERT_TRUE(originale.open(QIODevice::ReadOnly));
    const QByteArray testo = originale.readAll();
    originale.close();
    for (const auto& c : casi) {
        QByteArray guasto = testo;
        guasto.replace(QByteArray::fromStdString(buona), QByteArray::fromStdString(c.riga));
        Scrivi(QStringLiteral("lng/selvo.xar"), guasto);
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreBackup) << c.nome;
        EXPECT_FALSE(Inviato(EcuAvviaProgrammazione)) << c.nome;
        EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(30) + CRLF + Lingue.Voce(31)) << c.nome;
        ASSERT_EQ(prompts->shown.size(), 1u) << c.nome;
        EXPECT_TRUE(prompts->shown[0].text.contains(QDir::toNativeSeparators(ModMain::PathXarGpl))) << c.nome;
        EXPECT_TRUE(FileBackup().isEmpty()) << c.nome;
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    }
}

TEST_F(Aggiornamento, TheBackupIsAConfigurationFileInTheFolderOfTheUnitsFuel) {
    const Blocco& def = ModBlck::Blocchi[BloccoConfigurazione];
    const size_t byteOpzioni = size_t(def.Posizioni[33] - 1 - 5);
    for (const bool cng : {false, true}) {
        ByteString b3 = blocchiIniziali[BloccoConfigurazione];
        b3[byteOpzioni] = char(cng ? (uint8_t(b3[byteOpzioni]) | 0x20) : (uint8_t(b3[byteOpzioni]) & ~0x20));
        link->setBlockData(BloccoConfigurazione, b3);
        blocchiIniziali[BloccoConfigurazione] = b3;
        for (const char* d : {"Kest/ConfigLPG", "Kest/ConfigCNG"})
            for (const QString& f : QDir(Radice(QString::fromLatin1(d))).entryList(QDir::Files))
                QFile::remove(Radice(QString::fromLatin1(d)) + "/" + f);
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
        const QString path = FileBackup();
        ASSERT_FALSE(path.isEmpty());
        EXPECT_EQ(path, pagina()->BackupSalvato().percorso);
        EXPECT_EQ(QFileInfo(path).absolutePath(), cng ? ModMain::CartellaConfigCng : ModMain::CartellaConfigGpl);
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^Backup_\\d{4}-\\d\\d-\\d\\d_\\d\\d-\\d\\d-\\d\\d\\.var$"))
                        .match(QFileInfo(path).fileName())
                        .hasMatch())
            << QFileInfo(path).fileName().toStdString();

        // It holds everything the restore writes, exactly as saved in memory...
        ::Reflash::Backup letto;
        QString problema;
        ASSERT_TRUE(::Reflash::CaricaFileBackup(path, letto, problema)) << problema.toStdString();
        EXPECT_EQ(letto.trame, pagina()->BackupSalvato().trame);
        EXPECT_EQ(fake::replyData(letto.trame[::Reflash::SezioneBlocco3Centralina]), b3);
        // ...and opens as any configuration file does.
        prompts->shown.clear();
        EXPECT_EQ(ConfigFile::CaricaFileScollegato(RicCaricaFile, path), ConfigFile::Esito::Riuscito);
        EXPECT_TRUE(prompts->shown.empty());
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    }
}

// Finishing an update from its backup file: a file damaged since it was written is refused, with
// the section and what is wrong with it, before anything reaches the unit. Each section's frame must
// be the reply to that section's own read with that reply's length, as in any configuration file.
TEST_F(Aggiornamento, ADamagedBackupIsRefusedBeforeTheUnitIsErased) {
    link->failUnitCommand(EcuScriviFlash, fake::Fault::StatusZero, 2);
    ASSERT_NO_FATAL_FAILURE(Aggiorna());
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreScrittura);
    const QString path = pagina()->BackupSalvato().percorso;
    ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray buono = f.readAll();
    f.close();
    const Blocco& gas = ModBlck::Blocchi[BloccoCompensazioneGas];
    const ByteString gasCorto(size_t(ModBlck::LunghezzaRisposta(gas) - 7), '\x01');
    ByteString b3 = pagina()->BackupSalvato().trame.at(::Reflash::SezioneBlocco3Centralina);
    b3.back() = char(uint8_t(b3.back()) ^ 0x55);
    const struct {
        const char* sezione;
        ByteString trama;   // empty: the section's line left empty
    } casi[] = {
        {"[MAP_0]", fake::unitReply(EcuLeggiMappa, ByteString(1, '\x07'))},
        {"[BACKUP_BLK_5]", fake::unitReply(EcuLeggiBlocco3, ByteString(16, '\x01'))},
        {"[COM_GAS]", fake::unitReply(0x37, gasCorto)},
        {"[BACKUP_BLK_3]", b3},
        {"[ADAT_4]", {}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.sezione);
        QByteArray guasto;
        const QList<QByteArray> righe = buono.split('\n');
        for (qsizetype i = 0; i < righe.size(); ++i) {
            guasto += righe[i] + '\n';
            if (righe[i].trimmed() == c.sezione) {
                guasto += QByteArray::fromStdString(ModGlobFunct::ConvertiStringaInHex(c.trama)) + "\r\n";
                ++i;
            }
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(guasto);
        f.close();
        prompts->answers.push_back(prompt::Answer::Yes);   // finish the update with the saved data
        Clic(pagina()->CmdUpdate);
        Tick();
        EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        for (const std::string& t : Sequenza()) EXPECT_TRUE(t == "6:0C" || t == "6:0D" || t == "6:0F") << " sent " << t;
        const QString testo = ::Reflash::Messaggio(::Reflash::Testo::BackupIlleggibile);
        EXPECT_TRUE(Messaggio().startsWith(testo.left(testo.indexOf(QStringLiteral("%1"))))) << Messaggio().toStdString();
        EXPECT_TRUE(Messaggio().contains(QDir::toNativeSeparators(path))) << Messaggio().toStdString();
        EXPECT_TRUE(Messaggio().contains(QString::fromLatin1(c.sezione))) << Messaggio().toStdString();
        link->clearRecording();
        prompts->shown.clear();
    }
}

TEST_F(Aggiornamento, ABackupThatCannotBeWrittenStopsBeforeTheUnitIsTouched) {
    QDir(Radice(QStringLiteral("Kest/ConfigLPG"))).removeRecursively();
    QDir(Radice(QStringLiteral("Kest/ConfigCNG"))).removeRecursively();
    Scrivi(QStringLiteral("Kest/ConfigLPG"), "not a folder");
    Scrivi(QStringLiteral("Kest/ConfigCNG"), "not a folder");
    Aggiorna();
    EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreBackup);
    EXPECT_EQ(Sequenza(), LettureBackup());
    // The page names the folder, not the connection: nothing was changed in the unit.
    EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(30) + CRLF +
                               StatusTexts::Messaggio(StatusTexts::Testo::BackupNonSalvato)
                                   .arg(QDir::toNativeSeparators(Radice(QStringLiteral("Kest/ConfigLPG"))),
                                        StatusTexts::Messaggio(StatusTexts::Testo::CartellaNonCreabile)));
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Warning);
    EXPECT_TRUE(prompts->shown[0].text.contains(QStringLiteral("Backup_")));
    EXPECT_TRUE(pagina()->CmdCancel->isEnabled());
    EXPECT_FALSE(pagina()->CmdOk->isEnabled());
}

TEST_F(Aggiornamento, TheUpdateIsRefusedBeforeAnythingIsSent) {
    const QString fuoriSettori = ::Reflash::Messaggio(::Reflash::Testo::ImmagineFuoriSettori);
    const QStringList idRecords = {QStringLiteral("[AdrFrmwarEcu]"), QStringLiteral("00FFC000"),
                                   RecordS2(0xFFC000, QByteArray("\x01\x03\x12\x01\x20\x09", 6).leftJustified(38, ' '))};
    const struct {
        const char* nome;
        std::function<void()> prepara;
        QString testo;
    } casi[] = {
        {"key on", [] { ModBlck::Blocchi[BloccoMisure].Val[37] |= 0x01; }, Lingue.Voce(25)},
        {"engine running", [] { ModBlck::Blocchi[BloccoMisure].Val[32] = 850; }, Lingue.Voce(25)},
        // The image file changed on disk after it was loaded: it is read again before anything is sent.
        {"no S2 record", [&] { Scrivi(QStringLiteral("bin/Tessil560.frh"), "S0030000FC\r\n"); }, Lingue.Voce(26)},
        // Between the sectors, where the unit has no flash.
        {"record in a gap", [&] {
             ImpostaImmagine(idRecords, {"H00FF0000 - H00FF1FFF", "H00FF8000 - H00FFFFFF"});
             Scrivi(QStringLiteral("bin/Tessil560.frh"),
                    (QStringList(idRecords) << RecordS2(0xFF2000, QByteArray(16, 'x'))).join("\r\n").toLatin1());
         },
         fuoriSettori},
        {"record past a sector's end", [&] {
             ImpostaImmagine(idRecords, {"H00FF0000 - H00FF1FFF", "H00FF2000 - H00FFFFFF"});
             Scrivi(QStringLiteral("bin/Tessil560.frh"),
                    (QStringList(idRecords) << RecordS2(0xFF1FF8, QByteArray(16, 'x'))).join("\r\n").toLatin1());
         },
         fuoriSettori},
        // A whole image in the sectors, but not the one loaded: its erase list would not match the blocks.
        {"another image since it was loaded", [&] {
             ImpostaImmagine(idRecords, {"H00FF8000 - H00FFFFFF"});
             Scrivi(QStringLiteral("bin/Tessil560.frh"),
                    (QStringList(idRecords) << RecordS2(0xFF9000, QByteArray(16, 'x'))).join("\r\n").toLatin1());
         },
         ::Reflash::Messaggio(::Reflash::Testo::ImmagineCambiata)},
        {"image not loaded", [] { ModMain::ImmagineFirmwareValida = false; },
         ::Reflash::Messaggio(::Reflash::Testo::ImmagineNonValida)},
    };
    for (const auto& c : casi) {
        c.prepara();
        link->clearRecording();
        pagina()->CmdUpdate->setEnabled(true);
        Clic(pagina()->CmdUpdate);
        Tick();   // serves the flag, then polls as every connected tick does
        for (const std::string& t : Sequenza()) EXPECT_TRUE(t == "6:0C" || t == "6:0D" || t == "6:0F") << c.nome << " sent " << t;
        EXPECT_EQ(Messaggio().toStdString(), c.testo.toStdString()) << c.nome;
        EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso) << c.nome;
        EXPECT_FALSE(pagina()->CmdOk->isEnabled()) << c.nome;
        ModBlck::Blocchi[BloccoMisure].Val[37] = 0;
        ModBlck::Blocchi[BloccoMisure].Val[32] = 0;
    }
}

// The loader and the update's check read a record alike: what one takes, the other takes, and
// both find its data where they are.
TEST_F(Aggiornamento, TheLoaderAndTheUpdateReadEveryRecordAlike) {
    using ::Reflash::StatoImmagine;
    const QString id = RecordS2(0xFFC000, QByteArray("\x01\x03\x12\x01\x20\x09", 6).leftJustified(38, ' '));
    // The last record ends on the sector's last byte.
    const QString ultimo = RecordS2(0xFFFFF0, QByteArray(16, '\x5A'));
    const struct {
        const char* nome;
        QString riga;
        bool caricata;
        StatoImmagine stato;
    } casi[] = {
        {"last record as written", ultimo, true, StatoImmagine::Valida},
        {"last record followed by blanks", ultimo + QStringLiteral("   "), true, StatoImmagine::Valida},
        {"last record followed by a tab", ultimo + QStringLiteral("\t"), true, StatoImmagine::Valida},
        {"a record one byte past the flash", RecordS2(0xFFFFF1, QByteArray(16, '\x5A')), false, StatoImmagine::NonCaricata},
        {"a record whose checksum is wrong", fake::S2Record(0xFFFFF0, QByteArray(16, '\x5A'), 1), false,
         StatoImmagine::NonCaricata},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ImpostaImmagine({QStringLiteral("[AdrFrmwarEcu]"), QStringLiteral("00FFC000"), id, c.riga},
                        {"H00FF8000 - H00FFFFFF"});
        EXPECT_EQ(ModMain::ImmagineFirmwareValida, c.caricata);
        EXPECT_EQ(::Reflash::ControllaImmagine(ModMain::PathFirmware), c.stato);
        if (c.caricata) { EXPECT_EQ(::Reflash::BloccoImmagine(0x7F80).substr(0x70), ByteString(16, '\x5A')); }
    }
}

// A failure at each step: its class and message, and what is no longer sent.
TEST_F(Aggiornamento, AFailureAtEachStepEndsWithItsClassAndMessage) {
    using namespace ::Reflash;
    auto attese = [](int n) {
        return [n, visti = 0](const fake::Request& r) mutable { return r.command == LineaAttesa && ++visti == n; };
    };
    const QString dati = CRLF + Lingue.Voce(30) + CRLF + Lingue.Voce(31);
    const QString programmazione = CRLF + Lingue.Voce(32) + CRLF + Lingue.Voce(33);
    const QString ripristino = CRLF + Lingue.Voce(34) + CRLF + Lingue.Voce(35);
    const struct {
        const char* nome;
        std::function<void(fake::FakeLink&)> guasto;
        int32_t classe;
        QString testi;
        int ultimoComando;   // the last unit command sent
        QString anche = {};  // also in the message
    } casi[] = {
        {"a backup read", [](fake::FakeLink& l) { l.failUnitCommand(EcuLeggiMappa, fake::Fault::StatusZero, 3); },
         ErroreBackup, dati, EcuLeggiMappa},
        {"the long wait", [&](fake::FakeLink& l) { l.failWhen(attese(1), fake::Fault::NoReply); }, ErroreAttesaLunga,
         dati, 0x1A},
        {"entering programming", [](fake::FakeLink& l) { l.failUnitCommand(EcuAvviaProgrammazione, fake::Fault::StatusZero); },
         ErroreAvvio, programmazione, EcuAvviaProgrammazione},
        {"the erase", [](fake::FakeLink& l) { l.failUnitCommand(EcuCancellaFlash, fake::Fault::StatusZero); },
         ErroreCancellazione, programmazione, EcuCancellaFlash},
        {"the wait after the erase", [&](fake::FakeLink& l) { l.failWhen(attese(2), fake::Fault::NoReply); },
         ErroreAttesaNormale, programmazione, EcuCancellaFlash},
        {"a block write", [](fake::FakeLink& l) { l.failUnitCommand(EcuScriviFlash, fake::Fault::StatusZero, 3); },
         ErroreScrittura, programmazione, EcuScriviFlash},
        {"the unit silent while writing", [](fake::FakeLink& l) { l.failUnitCommand(EcuScriviFlash, fake::Fault::NoReply, 2); },
         ErroreScrittura, programmazione, EcuScriviFlash},
        {"the wait before leaving", [&](fake::FakeLink& l) { l.failWhen(attese(3), fake::Fault::NoReply); },
         ErroreAttesaFine, programmazione, EcuScriviFlash},
        {"leaving programming", [](fake::FakeLink& l) { l.failUnitCommand(EcuFineProgrammazione, fake::Fault::StatusZero); },
         ErroreCancellazione, programmazione, EcuFineProgrammazione},
        {"the wait after leaving", [&](fake::FakeLink& l) { l.failWhen(attese(4), fake::Fault::NoReply); },
         ErroreAttesaDopoFine, ripristino, EcuFineProgrammazione},
        // What was not restored is named as the pages name it; a map counts once, whatever its chunks.
        {"a restore write", [](fake::FakeLink& l) { l.failUnitCommand(EcuScriviBlocco8, fake::Fault::StatusZero); },
         ErroreRipristino, ripristino, EcuMemorizza,
         CRLF + ::Reflash::Messaggio(Testo::NonRipristinati).arg(Lingue.VoceSezione(QStringLiteral("[FrmCompensaTbl]"), 1)) + CRLF},
        {"several restore writes",
         [](fake::FakeLink& l) {
             l.failUnitCommand(EcuScriviBlocco2, fake::Fault::StatusZero);
             l.failUnitCommand(EcuScriviMappa, fake::Fault::StatusZero, 1);
             l.failUnitCommand(EcuScriviMappa, fake::Fault::StatusZero, 3);
             l.failUnitCommand(EcuComando1D, fake::Fault::StatusZero);
         },
         ErroreRipristino, ripristino, EcuMemorizza,
         CRLF + ::Reflash::Messaggio(Testo::NonRipristinati)
                    .arg(QStringList{::Reflash::Messaggio(Testo::NomeOpzioni), ::Reflash::Messaggio(Testo::NomeMappa),
                                     ::Reflash::Messaggio(Testo::NomeComandiFinali)}
                             .join(QStringLiteral(", "))) +
             CRLF},
        {"the store", [](fake::FakeLink& l) { l.failUnitCommand(EcuMemorizza, fake::Fault::StatusZero); }, ErroreRipristino,
         ripristino, EcuMemorizza, ::Reflash::Messaggio(Testo::NonMemorizzato)},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ChiediAggiornamento();
        ASSERT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
        link->clearRecording();
        c.guasto(*link);
        Clic(pagina()->CmdOk);
        const Esito& e = pagina()->UltimoEsito();
        EXPECT_EQ(e.classe, c.classe);
        EXPECT_TRUE(Messaggio().startsWith(c.testi)) << Messaggio().toStdString();
        ASSERT_FALSE(Comandi().empty());
        EXPECT_EQ(Comandi().back(), c.ultimoComando);
        EXPECT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
        EXPECT_TRUE(pagina()->CmdCancel->isEnabled());
        EXPECT_FALSE(pagina()->ShpBarUpDate->isVisible());
        // From entering programming on, the message says where the data are and the update can run again.
        const bool unitaToccata = c.classe >= ErroreAvvio;
        EXPECT_EQ(pagina()->CmdOk->isEnabled(), unitaToccata);
        EXPECT_EQ(Messaggio().contains(QDir::toNativeSeparators(pagina()->BackupSalvato().percorso)) &&
                      !pagina()->BackupSalvato().percorso.isEmpty(),
                  unitaToccata);
        if (c.classe >= ErroreScrittura && c.classe < ErroreRipristino) {
            EXPECT_EQ(Conta(EcuScriviBlocco2), 0);   // no restore after a failed programming
        }
        if (c.classe == ErroreRipristino) {
            // Every item was still tried and the store sent: the message names what was not restored.
            std::vector<std::string> r = Ripristino();
            const std::vector<std::string> s = Sequenza();
            if (!e.ripristino.memorizzato) r.pop_back();   // no normal wait after a store that failed
            ASSERT_GE(s.size(), r.size());
            EXPECT_EQ(std::vector<std::string>(s.end() - long(r.size()), s.end()), r);
        }
        EXPECT_TRUE(Messaggio().contains(c.anche)) << Messaggio().toStdString();
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
        ::Reflash::CancellaSospeso();   // each case is an update of its own
    }
}

// After a failure that changed the unit, the start button runs the update again from where it
// failed, with the data saved the first time.
TEST_F(Aggiornamento, TheUpdateRunsAgainAfterAFailureWithTheSavedData) {
    const struct {
        const char* nome;
        uint8_t comando;
        int volta;
        std::vector<std::string> seconda;
        ::Reflash::Testo pronto;
    } casi[] = {
        {"after a block write", EcuScriviFlash, 2,
         [] {
             // The unit answers (this one even from its loader): it says who it is before it is programmed.
             std::vector<std::string> s = {"6:21", "6:2B"};
             Accoda(s, Programmazione(BlocchiNonVuoti()));
             Accoda(s, Ripristino());
             Accoda(s, Verifica());
             return s;
         }(),
         ::Reflash::Testo::ProntoProgrammazione},
        {"after a restore write", EcuScriviBlocco3, 1,
         [] {
             auto s = Ripristino();
             Accoda(s, Verifica());
             return s;
         }(),
         ::Reflash::Testo::ProntoRipristino},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        link->failUnitCommand(c.comando, fake::Fault::StatusZero, c.volta);
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        ASSERT_NE(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
        ASSERT_TRUE(pagina()->CmdOk->isEnabled());
        const auto trame = pagina()->BackupSalvato().trame;
        link->clearRecording();
        // While it runs, the page says what the run does, no longer how the last one failed.
        QString durante;
        dopoTrama = [&](const ByteString&) {
            if (durante.isEmpty()) durante = Messaggio();
        };
        Clic(pagina()->CmdOk);
        dopoTrama = nullptr;
        EXPECT_TRUE(durante.startsWith(::Reflash::Messaggio(c.pronto).arg(QDir::toNativeSeparators(pagina()->BackupSalvato().percorso))))
            << durante.toStdString();
        EXPECT_EQ(Sequenza(), c.seconda);
        EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
        EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(36));
        EXPECT_EQ(pagina()->BackupSalvato().trame, trame);
        AttendiDatiRipristinati();
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    }
}

// Once its new firmware runs, the unit says who it is before it gets the data, also where this run read
// them from it: the cable moved to another car meanwhile, or a unit whose production data cannot be read
// (a reply of another length; the installer says No), gets nothing, and the page offers no Start for it.
// A unit that answers nothing then is asked again by Start, which finishes the update once it answers.
TEST_F(Aggiornamento, OnceItsNewFirmwareRunsTheUnitSaysWhoItIsBeforeItGetsTheData) {
    using ::Reflash::Testo;
    const ByteString propria = link->blockData(BloccoProduzione);
    ByteString altra = propria;
    altra[0] = char(altra[0] + 1);
    const struct {
        const char* nome;
        std::function<void()> dopoLaFine;   // what answers once the programming ends
        bool altraCentralina, nonConfermata, senzaIdentita;
    } casi[] = {
        {"another unit", [&] { link->setBlockData(BloccoProduzione, altra); }, true, false, false},
        {"production data of another length", [&] { link->setBlockData(BloccoProduzione, propria.substr(0, 5)); }, false,
         true, false},
        {"no answer",
         [&] {
             link->failUnitCommand(EcuLeggiIdentificazione, fake::Fault::StatusZero);
             link->failUnitCommand(0x2B, fake::Fault::StatusZero);
         },
         false, false, true},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        // The unit's own data, which a refused unit before did not get back.
        for (const auto& [b, dati] : blocchiIniziali) link->setBlockData(b, dati);
        link->mapCorrection = mappaIniziale;
        link->mapObd = obdIniziale;
        link->mapParameters = parametriIniziali;
        dopoTrama = [&](const ByteString& f) {
            if (uint8_t(f[3]) == EcuFineProgrammazione) c.dopoLaFine();
        };
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        dopoTrama = nullptr;
        const ::Reflash::Esito& e = pagina()->UltimoEsito();
        EXPECT_EQ(e.classe, ::Reflash::ErroreRipristino);
        EXPECT_EQ(e.altraCentralina.has_value(), c.altraCentralina);
        EXPECT_EQ(e.nonConfermata.has_value(), c.nonConfermata);
        EXPECT_EQ(e.senzaIdentita, c.senzaIdentita);
        for (uint8_t scrittura : {EcuScriviBlocco2, EcuScriviBlocco3, EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa})
            EXPECT_EQ(Conta(scrittura), 0) << int(scrittura);
        EXPECT_FALSE(Messaggio().contains(::Reflash::Messaggio(Testo::RipetiAggiornamento).arg(pagina()->CmdOk->text())))
            << Messaggio().toStdString();
        EXPECT_EQ(pagina()->CmdOk->isEnabled(), c.senzaIdentita);
        EXPECT_EQ(::Reflash::LeggiSospeso()->ripresa, ::Reflash::Inizio::Programmazione);
        if (c.senzaIdentita) {
            EXPECT_TRUE(Messaggio().endsWith(::Reflash::Messaggio(Testo::RipetiVerifica).arg(pagina()->CmdOk->text())))
                << Messaggio().toStdString();
            Clic(pagina()->CmdOk);
            EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore) << Messaggio().toStdString();
            AttendiDatiRipristinati();
        }
        // Each case is an update of its own, on the unit it started with.
        link->setBlockData(BloccoProduzione, blocchiIniziali[BloccoProduzione]);
        ::Reflash::CancellaSospeso();
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    }
}

// A restore of block 2 is confirmed by every element the unit keeps as written: the fuel selected
// included, only the fuel in use left out, which the unit sets itself.
TEST_F(Aggiornamento, Block2ReadBackIsJudgedOnEveryElementButTheFuelInUse) {
    const struct {
        const char* nome;
        size_t elemento;
        bool diverso;   // named among the data that differ
    } casi[] = {
        {"the fuel selected", 0, true},
        {"the fuel in use", size_t(ModBlck::ElementoCarburanteAttivo), false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const size_t byte = size_t(ModBlck::Blocchi[BloccoStato].Posizioni[c.elemento] - 6);
        // The unit keeps block 2 but for that element, which it reports as another value.
        dopoTrama = [&](const ByteString& f) {
            if (uint8_t(f[3]) != EcuScriviBlocco2) return;
            ByteString d = link->blockData(BloccoStato);
            d[byte] = char(d[byte] ^ 0x01);
            link->setBlockData(BloccoStato, d);
        };
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        dopoTrama = nullptr;
        const ::Reflash::Esito& e = pagina()->UltimoEsito();
        const bool nominato = std::count(e.ripristino.diversi.begin(), e.ripristino.diversi.end(), "[BLK_2]") > 0;
        EXPECT_EQ(nominato, c.diverso);
        EXPECT_EQ(e.classe, c.diverso ? ::Reflash::ErroreRipristino : ::Reflash::NessunErrore) << Messaggio().toStdString();
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
        ::Reflash::CancellaSospeso();
    }
}

// Leaving asks, saying what the unit is left with: a firmware that may not run, or a new firmware
// whose data are not all back.
TEST_F(Aggiornamento, LeavingAUnitThatTheUpdateChangedIsAsked) {
    using ::Reflash::Testo;
    const struct {
        const char* nome;
        uint8_t comando;
        int32_t classe;
        Testo domanda;
    } casi[] = {
        {"the firmware half written", EcuScriviFlash, ::Reflash::ErroreScrittura, Testo::ConfermaUscita},
        {"only the data not restored", EcuScriviBlocco8, ::Reflash::ErroreRipristino, Testo::ConfermaUscitaRipristino},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        link->failUnitCommand(c.comando, fake::Fault::StatusZero, 1);
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        ASSERT_EQ(pagina()->UltimoEsito().classe, c.classe);
        prompts->answers.push_back(prompt::Answer::No);
        Clic(pagina()->CmdCancel);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::YesNo);
        EXPECT_EQ(prompts->shown[0].text, ::Reflash::Messaggio(c.domanda));
        EXPECT_EQ(prompts->shown[0].predefinita, prompt::Answer::No) << "Enter keeps the panel open";
        EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
        EXPECT_TRUE(pagina()->CmdOk->isEnabled());
        EXPECT_FALSE(mdi->frmSchermate->isEnabled());

        prompts->answers.push_back(prompt::Answer::Yes);
        Clic(pagina()->CmdCancel);
        EXPECT_EQ(ModMain::FlagAggiornaFirmware, 2);
        EXPECT_TRUE(mdi->frmSchermate->isEnabled());
        ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
        ::Reflash::CancellaSospeso();   // each case is an update of its own
    }
}

// The main window's tick runs inside the update's waits: it must start nothing of its own.
TEST_F(Aggiornamento, TheMainWindowStaysOffTheLinkWhileTheUpdateRuns) {
    size_t richiestePrima = 0, richiesteDopo = 0;
    dopoTrama = [&](const ByteString& f) {
        if (uint8_t(f[3]) != EcuScriviFlash || richiestePrima) return;
        ModMain::FlagCollegamentoPerso = 1;   // as a cancelled time-out would
        richiestePrima = link->requests().size();
        Tick();
        richiesteDopo = link->requests().size();
    };
    link->failUnitCommand(EcuScriviFlash, fake::Fault::StatusZero, 4);
    Aggiorna();
    EXPECT_GT(richiestePrima, 0u);
    EXPECT_EQ(richiesteDopo, richiestePrima);
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreScrittura);
    // A failed update keeps the link too: no reconnection would find a unit in programming.
    link->clearRecording();
    Tick();
    EXPECT_TRUE(link->requests().empty());
    EXPECT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);

    // A successful one hands the link back: the panel closes and the unit is read again.
    Clic(pagina()->CmdOk);
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
    link->clearRecording();
    Tick();
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    EXPECT_EQ(Sequenza().front(), "10");   // a search for the unit: the line settings, then the port
}

TEST_F(Aggiornamento, TheLastBlockOfALayoutNotInWholeBlocksIsPaddedWithFF) {
    // 0xFF8000 to 0xFFC04F: 16464 bytes, the last block 48 bytes short.
    const QByteArray id = QByteArray("\x01\x03\x12\x01\x20\x09", 6).leftJustified(38, ' ');
    ImpostaImmagine({QStringLiteral("[AdrFrmwarEcu]"), QStringLiteral("00FFC000"), RecordS2(0xFFC000, id),
                     RecordS2(0xFFC040, QByteArray(16, '\x5A'))},
                    {"H00FF8000 - H00FFC04F"});
    ASSERT_TRUE(ModMain::ImmagineFirmwareValida);
    ASSERT_EQ(ModMain::ImmagineFlash.size(), 0x4050u);
    Aggiorna();
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
    const auto blocchi = Trame(EcuScriviFlash);
    ASSERT_EQ(blocchi.size(), 1u);
    QByteArray atteso = id + QByteArray(26, '\xFF') + QByteArray(16, '\x5A') + QByteArray(48, '\xFF');
    EXPECT_EQ(fake::hex(blocchi[0].substr(5, 3)), "FF C0 00");
    EXPECT_EQ(fake::hex(blocchi[0].substr(8, 128)), fake::hex(ByteString(atteso.constData(), size_t(atteso.size()))));
}

TEST_F(Aggiornamento, TheRecordAddressesAreListedFromTheFileEachTime) {
    const struct {
        const char* nome;
        QStringList righe;
        bool codificato;
        QStringList attesi;
    } casi[] = {
        {"in file order, duplicates kept",
         {QStringLiteral("S00600004844521B"), RecordS2(0xFFC000, "ab"), QStringLiteral("S1050000AABB95"), RecordS2(0xFC0010, "c"),
          QStringLiteral("s2 lower case is no record"), RecordS2(0xFFC000, "d")},
         false,
         {QStringLiteral("FFC000"), QStringLiteral("FC0010"), QStringLiteral("FFC000")}},
        {"coded file", {RecordS2(0xFD1234, "xyz")}, true, {QStringLiteral("FD1234")}},
        {"no S2 record", {QStringLiteral("S00600004844521B")}, false, {QString()}},
    };
    for (const auto& c : casi) {
        const QString path = Radice(QStringLiteral("image.frh"));
        if (c.codificato) ModBlck::ScriviFileCodificato(path, c.righe);
        else Scrivi(QStringLiteral("image.frh"), c.righe.join(QStringLiteral("\r\n")).toLatin1());
        EXPECT_EQ(pagina()->CaricaAdrFlash(path), c.attesi) << c.nome;
    }
    EXPECT_EQ(pagina()->CaricaAdrFlash(Radice(QStringLiteral("missing.frh"))), QStringList{QString()});
}

TEST_F(Aggiornamento, TheEraseChecksTheRecordsAgainstTheSectors) {
    // The image on disk may change after start-up: the erase reads it again.
    ModMain::StatoComunicazione = StatoAggiornamentoFirmware;
    const struct {
        const char* nome;
        QStringList righe;
        bool risultato;
        bool avviso;
        bool cancella;
    } casi[] = {
        {"records in the sectors", {RecordS2(0xFC0000, "a")}, true, false, true},
        {"no record", {QStringLiteral("S00600004844521B")}, false, true, false},
        {"every record outside", {RecordS2(0x001000, "a")}, false, false, false},
    };
    for (const auto& c : casi) {
        Scrivi(QStringLiteral("bin/Tessil560.frh"), c.righe.join(QStringLiteral("\r\n")).toLatin1());
        link->clearRecording();
        prompts->shown.clear();
        EXPECT_EQ(pagina()->EraseAllFlash(), c.risultato) << c.nome;
        EXPECT_EQ(Inviato(EcuCancellaFlash), c.cancella) << c.nome;
        ASSERT_EQ(prompts->shown.size(), c.avviso ? 1u : 0u) << c.nome;
        if (c.avviso) {
            EXPECT_EQ(prompts->shown[0].text, Lingue.Voce(26));
            EXPECT_EQ(prompts->shown[0].icon, prompt::Icon::Warning);
            EXPECT_EQ(prompts->shown[0].title, pagina()->windowTitle());
        }
    }
}

TEST_F(Aggiornamento, TheMessageAtLoadAndTheUnitInformationPage) {
    FrmFirmware nuova;
    EXPECT_EQ(nuova.LblMsg->text(), Lingue.Voce(29) + QStringLiteral(" ") + nuova.CmdUpdate->text());
    EXPECT_FALSE(nuova.CmdUpdate->text().isEmpty());

    FrmAbout* about = mdi->frmAbout;
    ASSERT_FALSE(about->isVisible());
    Clic(pagina()->CmdAbout);
    EXPECT_TRUE(about->isVisible());
    EXPECT_EQ(about->geometry().topLeft(), mdi->frmSchermate->geometry().topLeft());
    EXPECT_EQ(about->width(), mdi->frmSchermate->width());
    EXPECT_EQ(about->height(), mdi->frmSchermate->height() + pagina()->height());
    EXPECT_TRUE(about->RtbAbout->isVisible());
    Clic(about->CmdExitfromAbout);
    EXPECT_FALSE(about->isVisible());
}

}  // namespace

namespace {

// After a failure that left the unit in its loader, the installer left the update and the program
// was started again: the unit cannot be connected, the program works unconnected, and the service
// page finishes the update with the saved data.
TEST_F(Aggiornamento, AnUnfinishedUpdateIsFinishedAfterTheProgramStartsAgain) {
    // The texts about the unfinished update name the unit it belongs to, as it was connected.
    const QString centralina =
        QStringLiteral("\n\n") + ::Reflash::Messaggio(::Reflash::Testo::CentralinaDelRecord).arg(IdentitaDaTabella().Descrizione());
    link->failUnitCommand(EcuScriviFlash, fake::Fault::StatusZero, 3);
    Aggiorna();
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreScrittura);
    const QString backup = pagina()->BackupSalvato().percorso;
    prompts->answers.push_back(prompt::Answer::Yes);
    Clic(pagina()->CmdCancel);

    // From now on the unit answers only the programming commands, until it is told to leave them.
    bool nelCaricatore = true;
    link->unitPresent = false;
    link->frameHook = [&](const ByteString& f) -> std::optional<ByteString> {
        const int c = uint8_t(f[3]);
        if (!nelCaricatore || c == EcuAvviaProgrammazione || c == EcuCancellaFlash || c == EcuScriviFlash) return std::nullopt;
        if (c == EcuFineProgrammazione) {
            nelCaricatore = false;
            link->unitPresent = true;
            return std::nullopt;
        }
        return ByteString();   // silent
    };
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModMain::FlagAggiornaFirmware = 0;
    CreaFinestra();
    // The unfinished update is said before the search; the installer searches all the same, finds
    // nothing, stops the search and works unconnected.
    link->linkHook = [](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command == LineaApriPorta) ModMain::FlagLavoraScollegato = 1;
        return std::nullopt;
    };
    prompts->shown.clear();
    prompts->answers.push_back(prompt::Answer::No);
    Tick();
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, ::Reflash::Messaggio(::Reflash::Testo::AnnuncioProgrammazione).arg(QDir::toNativeSeparators(backup)) +
                                          QLatin1Char(' ') + ::Reflash::Messaggio(::Reflash::Testo::BottoniAvvio) + centralina);
    EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::YesNo);
    ASSERT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    link->linkHook = nullptr;
    mdi->frmSchermate->SSTab1->setTab(8);
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    EXPECT_TRUE(Messaggio().contains(QDir::toNativeSeparators(backup))) << Messaggio().toStdString();
    ASSERT_TRUE(pagina()->CmdUpdate->isEnabled());

    // The port opens; the unit in its loader does not answer the identification, yet frames reach it.
    link->linkHook = [this](const fake::Request& r) -> std::optional<fake::LinkReply> {
        if (r.command != LineaApriPorta) return std::nullopt;
        link->status = 1;
        return fake::LinkReply{LineaApriPorta, 0, {}};
    };
    link->clearRecording();
    // The unit may wait in its loader: the update cannot be forgotten, only left for later.
    prompts->shown.clear();
    prompts->answers.push_back(prompt::Answer::No);
    Clic(pagina()->CmdUpdate);
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::YesNo);
    EXPECT_EQ(prompts->shown[0].text,
              ::Reflash::Messaggio(::Reflash::Testo::DomandaRecuperoObbligato).arg(QDir::toNativeSeparators(backup)) +
                  QLatin1Char(' ') + ::Reflash::Messaggio(::Reflash::Testo::BottoniPagina) + centralina);
    EXPECT_TRUE(::Reflash::LeggiSospeso().has_value());
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
    EXPECT_TRUE(Messaggio().contains(QDir::toNativeSeparators(backup))) << Messaggio().toStdString();

    prompts->answers.push_back(prompt::Answer::Yes);
    Clic(pagina()->CmdUpdate);
    Tick();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware) << Messaggio().toStdString();
    EXPECT_EQ(Sequenza(), (std::vector<std::string>{"3", "4:2"}));   // the unit's port opened again
    link->linkHook = nullptr;

    link->clearRecording();
    Clic(pagina()->CmdOk);
    // Asked who it is before it is programmed, the unit in its loader answers neither question.
    std::vector<std::string> atteso = {"6:21", "6:2B"};
    Accoda(atteso, Programmazione(BlocchiNonVuoti()));
    Accoda(atteso, Ripristino());
    Accoda(atteso, Verifica());
    EXPECT_EQ(Sequenza(), atteso);
    EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
    AttendiDatiRipristinati();
    EXPECT_FALSE(::Reflash::LeggiSospeso().has_value());
    Tick();
    Tick();
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
}

// The caption under the bar says the update completed only once the data read back hold what was saved:
// never while they are read back, and not at all when they differ (the restore did not take).
TEST_F(Aggiornamento, TheCaptionSaysCompletedOnlyOnceTheReadBackHolds) {
    const QString completato = Lingue.Voce(54), rilettura = Recupero::Messaggio(Recupero::Testo::FaseRilettura);
    for (const bool presi : {true, false}) {
        SCOPED_TRACE(presi ? "the data taken" : "the restore did not take");
        if (!presi) {
            ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
        }
        link->writeThrough = presi;
        // Every caption the bar shows, in order, and the one shown as each unit frame of the read-back goes out.
        std::vector<QString> didascalie, allaRilettura;
        const auto annota = [&] {
            if (didascalie.empty() || didascalie.back() != pagina()->LblBackBar->text()) didascalie.push_back(pagina()->LblBackBar->text());
        };
        QTimer osserva;
        QObject::connect(&osserva, &QTimer::timeout, annota);
        osserva.start(0);
        bool rileggendo = false;
        dopoTrama = [&](const ByteString& f) {
            annota();
            rileggendo = rileggendo || uint8_t(f[3]) == EcuMemorizza;   // the store, then the read-back
            if (rileggendo) allaRilettura.push_back(pagina()->LblBackBar->text());
        };
        Aggiorna();
        osserva.stop();
        dopoTrama = nullptr;
        ASSERT_EQ(pagina()->UltimoEsito().classe, presi ? ::Reflash::NessunErrore : ::Reflash::ErroreRipristino);
        ASSERT_GT(allaRilettura.size(), 1u);
        for (size_t i = 1; i < allaRilettura.size(); ++i) EXPECT_EQ(allaRilettura[i].toStdString(), rilettura.toStdString()) << i;
        const auto dove = [&](const QString& d) { return std::find(didascalie.begin(), didascalie.end(), d) - didascalie.begin(); };
        ASSERT_LT(dove(rilettura), std::ssize(didascalie));
        EXPECT_EQ(dove(completato) < std::ssize(didascalie), presi);
        if (presi) {
            EXPECT_GT(dove(completato), dove(rilettura));
        }
    }
}

// A unit that the failed update did not reach (it refused to enter programming) is connected again;
// the page still offers to finish, and the installer decides: No leaves it for later, Forget... asks
// first, saying where the saved data stay, and keeps it unless told Yes; then forgets it, says so, and
// asks for nothing more: Update, pressed again, starts a new update.
TEST_F(Aggiornamento, AnUnfinishedUpdateCanBeLeftForLaterOrForgotten) {
    link->failUnitCommand(EcuAvviaProgrammazione, fake::Fault::StatusZero);
    Aggiorna();
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreAvvio);
    ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    ASSERT_TRUE(::Reflash::LeggiSospeso().has_value());

    for (const auto& risposte : {std::vector<prompt::Answer>{prompt::Answer::No},
                                 std::vector<prompt::Answer>{prompt::Answer::Forget, prompt::Answer::No}}) {
        prompts->shown.clear();
        prompts->answers.assign(risposte.begin(), risposte.end());
        Clic(pagina()->CmdUpdate);
        ASSERT_FALSE(prompts->shown.empty());
        EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::YesNoForget);
        EXPECT_EQ(prompts->shown[0].predefinita, prompt::Answer::No);
        EXPECT_EQ(prompts->shown.size(), risposte.size());
        EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
        EXPECT_TRUE(::Reflash::LeggiSospeso().has_value());
    }
    const QString backup = QDir::toNativeSeparators(::Reflash::LeggiSospeso()->backup);
    EXPECT_EQ(prompts->shown.back().text,
              Recupero::Messaggio(Recupero::Testo::ConfermaDimenticaProgrammazione).arg(backup, pagina()->CmdApriTutto->text()));
    EXPECT_EQ(prompts->shown.back().predefinita, prompt::Answer::No);

    prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::Yes});
    Clic(pagina()->CmdUpdate);
    EXPECT_FALSE(::Reflash::LeggiSospeso().has_value());
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
    EXPECT_EQ(Messaggio(), Recupero::Messaggio(Recupero::Testo::DimenticatoProgrammazione).arg(backup, pagina()->CmdApriTutto->text()));
    Clic(pagina()->CmdUpdate);
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 1);   // the update asked for as usual
    Tick();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoAggiornamentoFirmware);
    link->clearRecording();
    Clic(pagina()->CmdOk);
    EXPECT_EQ(Sequenza().front(), "6:21");   // a new update: the data are read again first
    EXPECT_EQ(pagina()->UltimoEsito().classe, ::Reflash::NessunErrore);
}

}  // namespace

namespace {

// The firmware went in and only the restore failed: the unit runs a firmware, so the update may be
// forgotten also while working unconnected, and the page then stops offering to finish it.
TEST_F(Aggiornamento, ARestoreLeftUnfinishedCanBeForgottenAlsoUnconnected) {
    link->failUnitCommand(EcuScriviBlocco8, fake::Fault::StatusZero);
    Aggiorna();
    ASSERT_EQ(pagina()->UltimoEsito().classe, ::Reflash::ErroreRipristino);
    const QString backup = QDir::toNativeSeparators(pagina()->BackupSalvato().percorso);
    ASSERT_NO_FATAL_FAILURE(ChiudiERiconnetti());
    ModMain::FlagLavoraScollegato = 1;
    Tick();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    mdi->frmSchermate->SSTab1->setTab(8);
    ASSERT_TRUE(Messaggio().contains(backup));

    prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::Yes});
    Clic(pagina()->CmdUpdate);
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::YesNoForget);
    EXPECT_EQ(prompts->shown[0].predefinita, prompt::Answer::Yes);   // finishing only gives the unit its data back
    EXPECT_FALSE(::Reflash::LeggiSospeso().has_value());
    // What forgetting leaves, as its confirmation said: the one table the restore did not give back on factory
    // settings, all the data in their file.
    const QString tabella = ConfigFile::NomeSezione("[COM_GAS]");
    EXPECT_EQ(prompts->shown[1].text, Recupero::Messaggio(Recupero::Testo::ConfermaDimenticaParziale)
                                          .arg(backup, pagina()->CmdApriTutto->text(), tabella));
    EXPECT_EQ(Messaggio(),
              Recupero::Messaggio(Recupero::Testo::DimenticatoParziale).arg(backup, pagina()->CmdApriTutto->text(), tabella));
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
}

}  // namespace
