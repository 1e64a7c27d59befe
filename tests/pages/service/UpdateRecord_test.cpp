// The unfinished update's record against the fake unit: the reader tells a damaged record from none, and
// from a record of old that does not name its unit; the record is on disk before "enter programming"
// reaches the unit, and one that cannot be saved stops the update before it; one that cannot be removed
// once the update is done is said; the page says what the run does at each stage, and the end.
#include "ReflashFixture.h"
#include "comm/BlockWriters.h"
#include "comm/ConfigFile.h"
#include "comm/StatusTexts.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/service/Reflash.h"
#include "startup/ModMain.h"
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <gtest/gtest.h>
#include <optional>

namespace {

using namespace reflashtest;

const QString CRLF = QStringLiteral("\r\n");
constexpr uint8_t LetturaFreezeFrame = 0x1A;   // the last read of the backup

class RecordAggiornamento : public ReflashTest {
protected:
    // A backup file of the unit connected, as an update saves it, at `relativo`; its path.
    QString ScriviBackup(const QString& relativo) {
        Reflash::Backup b;
        auto leggi = [&b](const char* sezione, int indice) {
            ByteString r;
            EXPECT_EQ(BlockWriters::LeggiRisposta(indice, r), EsitoOk);
            b.trame[sezione] = r;
        };
        leggi("[FW]", BloccoFirmware);
        leggi("[COLL]", BloccoProduzione);
        QString errore;
        EXPECT_TRUE(Reflash::ScriviFileBackup(b, Radice(relativo), errore)) << errore.toStdString();
        return Radice(relativo);
    }
    void ScriviRecord(const QByteArray& testo) { Scrivi(QStringLiteral("Kest/AggiornamentoFirmware.ini"), testo); }
};

// The reader's refusals: a record that is there but cannot be trusted is damaged, with the reason, and
// comes back as the recovery that loses nothing: the backup it names when that can be read, else the
// newest saved (none: no backup), programming again, its port when it names one, else the program's
// own. A record of old without the unit's lines is no damage: the backup's own replies name the unit.
TEST_F(RecordAggiornamento, TheReaderTellsADamagedRecordFromNoneAndSaysWhy) {
    using Reflash::Testo;
    EXPECT_FALSE(Reflash::LeggiSospeso().has_value());

    const QString vecchio = ScriviBackup(QStringLiteral("Kest/ConfigCNG/Backup_2024-05-01_14-30-05.var"));
    const QString nuovo = ScriviBackup(QStringLiteral("Kest/ConfigLPG/Backup_2024-05-02_09-00-00.var"));
    {
        QFile f(vecchio);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addDays(-1), QFileDevice::FileModificationTime));
    }
    const QByteArray chi = IdentitaDaTabella().RigheRecord();
    const QByteArray b = "Backup=" + vecchio.toUtf8() + "\r\n";   // the older one: the record's own choice shows
    Scrivi(QStringLiteral("bin/PortCom.ini"), "7\r\n");

    const struct {
        const char* nome;
        QByteArray testo;
        QString danno;        // empty: not damaged
        QString backup;
        Reflash::Inizio ripresa;
        int porta;
    } casi[] = {
        {"a whole record", b + "Ripresa=Ripristino\r\nPorta=4\r\n" + chi, {}, vecchio, Reflash::Inizio::Ripristino, 4},
        {"a record of old, without the unit", b + "Ripresa=Ripristino\r\nPorta=255\r\n", {}, vecchio, Reflash::Inizio::Ripristino, 255},
        {"empty", "", Reflash::Messaggio(Testo::RecordVuoto), nuovo, Reflash::Inizio::Programmazione, 7},
        {"blank lines only", "\r\n \r\n", Reflash::Messaggio(Testo::RecordVuoto), nuovo, Reflash::Inizio::Programmazione, 7},
        {"no backup line", "Ripresa=Ripristino\r\nPorta=4\r\n" + chi, Reflash::Messaggio(Testo::RecordSenzaBackup), nuovo,
         Reflash::Inizio::Programmazione, 4},
        {"a backup line cut", "Backup=\r\nRipresa=Ripristino\r\nPorta=4\r\n", Reflash::Messaggio(Testo::RecordSenzaBackup), nuovo,
         Reflash::Inizio::Programmazione, 4},
        {"a backup that is not there", "Backup=" + Radice(QStringLiteral("Kest/ConfigLPG/Backup_gone.var")).toUtf8() +
                                           "\r\nRipresa=Ripristino\r\nPorta=4\r\n",
         Reflash::Messaggio(Testo::RecordBackupIlleggibile).arg(QDir::toNativeSeparators(Radice(QStringLiteral("Kest/ConfigLPG/Backup_gone.var")))),
         nuovo, Reflash::Inizio::Programmazione, 4},
        {"a backup that is a folder", "Backup=" + Radice(QStringLiteral("Kest")).toUtf8() + "\r\nRipresa=Ripristino\r\nPorta=4\r\n",
         Reflash::Messaggio(Testo::RecordBackupIlleggibile).arg(QDir::toNativeSeparators(Radice(QStringLiteral("Kest")))), nuovo,
         Reflash::Inizio::Programmazione, 4},
        {"an unknown stage", b + "Ripresa=Ripristin\r\nPorta=4\r\n", Reflash::Messaggio(Testo::RecordFaseIgnota).arg(QStringLiteral("Ripristin")),
         vecchio, Reflash::Inizio::Programmazione, 4},
        {"no stage", b + "Porta=4\r\n", Reflash::Messaggio(Testo::RecordFaseIgnota).arg(QString()), vecchio,
         Reflash::Inizio::Programmazione, 4},
        {"port 259", b + "Ripresa=Ripristino\r\nPorta=259\r\n", Reflash::Messaggio(Testo::RecordPortaErrata).arg(QStringLiteral("259")),
         vecchio, Reflash::Inizio::Programmazione, 7},
        {"port -1", b + "Ripresa=Programmazione\r\nPorta=-1\r\n", Reflash::Messaggio(Testo::RecordPortaErrata).arg(QStringLiteral("-1")),
         vecchio, Reflash::Inizio::Programmazione, 7},
        {"port not a number", b + "Ripresa=Programmazione\r\nPorta=COM3\r\n",
         Reflash::Messaggio(Testo::RecordPortaErrata).arg(QStringLiteral("COM3")), vecchio, Reflash::Inizio::Programmazione, 7},
        {"no port", b + "Ripresa=Programmazione\r\n", Reflash::Messaggio(Testo::RecordPortaErrata).arg(QString()), vecchio,
         Reflash::Inizio::Programmazione, 7},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ScriviRecord(c.testo);
        const auto s = Reflash::LeggiSospeso();
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->danno, c.danno);
        EXPECT_EQ(s->backup, c.backup);
        EXPECT_EQ(s->ripresa, c.ripresa);
        EXPECT_EQ(s->porta, c.porta);
        // Named by the record, or else by the backup's own identification and production data.
        EXPECT_TRUE(s->centralina == IdentitaDaTabella()) << s->centralina.Descrizione().toStdString();
    }

    // A record that cannot be read at all, and no backup anywhere.
    ASSERT_TRUE(QFile::remove(vecchio) && QFile::remove(nuovo));
    ASSERT_TRUE(QFile::remove(Radice(QStringLiteral("Kest/AggiornamentoFirmware.ini"))));
    ASSERT_TRUE(QDir(root.path()).mkpath(QStringLiteral("Kest/AggiornamentoFirmware.ini")));
    const auto s = Reflash::LeggiSospeso();
    ASSERT_TRUE(s.has_value());
    EXPECT_TRUE(s->danno.startsWith(Reflash::Messaggio(Testo::RecordIlleggibile).section(QLatin1Char('%'), 0, 0))) << s->danno.toStdString();
    EXPECT_TRUE(s->backup.isEmpty());
    EXPECT_FALSE(s->centralina.produzione.has_value());
}

// What a record at the data's stage says the unit does not hold yet is taken only as this program writes it:
// a line naming anything else, or no line, leaves it unknown (the unit may then hold none of its data), and
// at the programming stage nothing has been given back to speak of.
TEST_F(RecordAggiornamento, TheDataNotYetBackAreReadOnlyAsWritten) {
    const QByteArray backup = ScriviBackup(QStringLiteral("Kest/ConfigLPG/Backup_1.var")).toUtf8();
    const struct {
        const char* ripresa;
        QByteArray riga;
        std::optional<std::vector<std::string>> letti;
    } casi[] = {
        {"Ripristino", "DaRipristinare=[COM_GAS],[MAP_0]", std::vector<std::string>{"[COM_GAS]", "[MAP_0]"}},
        {"Ripristino", "DaRipristinare=", std::vector<std::string>{}},
        {"Ripristino", "DaRipristinare=[COM_GAS],[MAP_3]", std::nullopt},
        {"Ripristino", "", std::nullopt},
        {"Programmazione", "DaRipristinare=[COM_GAS]", std::nullopt},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.riga.toStdString() + " " + c.ripresa);
        ScriviRecord("Backup=" + backup + "\r\nRipresa=" + c.ripresa + "\r\nPorta=0\r\n" + c.riga + "\r\n");
        const auto letto = Reflash::LeggiSospeso();
        ASSERT_TRUE(letto.has_value());
        ASSERT_FALSE(letto->Danneggiato()) << letto->danno.toStdString();
        EXPECT_EQ(letto->daRipristinare, c.letti);
    }
}

// A damaged record finds the backup of its own unit: the newest whose own replies name the unit the
// record names, however newer another unit's is (none: no backup, never another's); where the record
// names no unit, the newest of the unit connected, else the newest of all. Those two are only what their
// files say: the texts name the unit each was saved from, not the update's unit, and no unit connected
// is taken for the record's own (the unit a chosen backup was saved from may be waiting for its data:
// the strip says it may). A whole record
// keeps the backup it names, whose replies name the unit.
TEST_F(RecordAggiornamento, ADamagedRecordFindsTheBackupOfItsOwnUnit) {
    const ByteString propria = link->blockData(BloccoProduzione);
    // The unit with this serial number byte, connected and read.
    auto collega = [&](uint8_t serie) {
        ByteString p = propria;
        p[0] = char(serie);
        link->setBlockData(BloccoProduzione, p);
        EXPECT_EQ(ModBlck::LeggiBlocco(BloccoProduzione), EsitoOk);
        return IdentitaDaTabella();
    };
    const IdentitaCentralina uno = collega(uint8_t(propria[0])), due = collega(uint8_t(propria[0]) ^ 0x5A),
                             tre = collega(uint8_t(propria[0]) ^ 0x33);
    collega(uint8_t(propria[0]));
    const QString backupUno = ScriviBackup(QStringLiteral("Kest/ConfigLPG/Backup_2024-05-01_09-00-00.var"));
    collega(uint8_t(propria[0]) ^ 0x5A);
    const QString backupDue = ScriviBackup(QStringLiteral("Kest/ConfigCNG/Backup_2024-05-01_09-01-00.var"));
    const QDateTime quando = QDateTime::currentDateTime().addDays(-1);
    for (const auto& [file, secondi] : {std::pair{backupUno, 0}, std::pair{backupDue, 60}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(quando.addSecs(secondi), QFileDevice::FileModificationTime));
    }
    const QByteArray tagliato = "Backup=" + Radice(QStringLiteral("Kest/ConfigLPG/Backup_2024-05")).toUtf8() +
                                "\r\nRipresa=Ripristino\r\nPorta=4\r\n";
    const struct {
        const char* nome;
        QByteArray record;
        std::optional<IdentitaCentralina> collegata;
        QString backup;
        IdentitaCentralina centralina;
        bool presunto;
        bool delRecordCollegata;
        bool striscia;   // the strip of a unit that is (or may be) waiting for its data
    } casi[] = {
        {"the record names unit 1, unit 2's backup newer", tagliato + uno.RigheRecord(), {}, backupUno, uno, false, false, false},
        {"the record names unit 1, unit 1 connected", tagliato + uno.RigheRecord(), uno, backupUno, uno, false, true, true},
        {"the record names unit 1, unit 2 connected", tagliato + uno.RigheRecord(), due, backupUno, uno, false, false, false},
        {"the record names a unit without a backup", tagliato + tre.RigheRecord(), {}, QString(), tre, false, false, false},
        {"no unit named, unit 1 connected", tagliato, uno, backupUno, uno, true, false, true},
        {"no unit named, a unit without a backup connected", tagliato, tre, backupDue, due, true, false, false},
        {"no unit named, none connected", tagliato, {}, backupDue, due, true, false, false},
        {"a whole record naming unit 2's backup", "Backup=" + backupDue.toUtf8() + "\r\nRipresa=Ripristino\r\nPorta=4\r\n" + uno.RigheRecord(),
         uno, backupDue, due, false, false, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ModMain::StatoComunicazione = c.collegata ? StatoConnesso : StatoNonConnesso;
        if (c.collegata) collega(uint8_t(c.collegata->produzione->at(0)));
        ScriviRecord(c.record);
        const auto s = Reflash::LeggiSospeso();
        ASSERT_TRUE(s.has_value());
        EXPECT_EQ(s->backup, c.backup);
        EXPECT_TRUE(s->centralina == c.centralina) << s->centralina.Descrizione().toStdString();
        EXPECT_EQ(s->backupPresunto, c.presunto);
        EXPECT_EQ(Reflash::CentralinaDelRecordCollegata(*s), c.delRecordCollegata);
        mdi->AggiornaAvvisoAggiornamento();
        EXPECT_EQ(mdi->LblAggiornamentoSospeso->isVisibleTo(mdi.get()), c.striscia);
        // Which unit each file is; the update's unit only where the record names it.
        const QString backup = QDir::toNativeSeparators(c.backup), unita = c.centralina.Descrizione();
        const QString conCentralina = Reflash::ConCentralina(QStringLiteral("..."), *s);
        const QString altra = Reflash::TestoAltraCentralina(*s, tre);
        if (c.presunto) {
            EXPECT_EQ(conCentralina, QStringLiteral("...\n\n") + Reflash::Messaggio(Reflash::Testo::BackupPresunto).arg(backup, unita));
            EXPECT_EQ(altra, Reflash::Messaggio(Reflash::Testo::AltraCentralinaDelBackup).arg(backup, unita, tre.Descrizione()));
        } else {
            EXPECT_TRUE(conCentralina.startsWith(QStringLiteral("...\n\n") + Reflash::Messaggio(Reflash::Testo::CentralinaDelRecord).arg(unita)))
                << conCentralina.toStdString();
            EXPECT_EQ(conCentralina.contains(Reflash::Messaggio(Reflash::Testo::CentralinaDelBackup).arg(backup)), s->Danneggiato() && !c.backup.isEmpty());
            EXPECT_TRUE(altra.startsWith(Reflash::Messaggio(Reflash::Testo::AltraCentralina).section(QLatin1Char('%'), 0, 0)));
        }
    }
    ModMain::StatoComunicazione = StatoConnesso;
    collega(uint8_t(propria[0]));
}

// The record is on disk, naming the backup and the programming stage, when "enter programming" reaches
// the unit; and a record that cannot be saved stops the update as a failure of the backup, before the
// unit is told anything that changes it.
TEST_F(RecordAggiornamento, TheRecordIsOnDiskBeforeTheUnitIsToldToEnterProgramming) {
    std::optional<Reflash::Sospeso> allAvvio;
    int avvii = 0;
    dopoTrama = [&](const ByteString& f) {
        if (uint8_t(f[3]) != EcuAvviaProgrammazione || avvii++ > 0) return;
        allAvvio = Reflash::LeggiSospeso();
    };
    Aggiorna();
    ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore) << Messaggio().toStdString();
    ASSERT_TRUE(allAvvio.has_value());
    EXPECT_FALSE(allAvvio->Danneggiato()) << allAvvio->danno.toStdString();
    EXPECT_EQ(allAvvio->backup, pagina()->BackupSalvato().percorso);
    EXPECT_EQ(allAvvio->ripresa, Reflash::Inizio::Programmazione);
    EXPECT_EQ(allAvvio->centralina, IdentitaDaTabella());
    ASSERT_NO_FATAL_FAILURE(Tick());
    ASSERT_NO_FATAL_FAILURE(Tick());

    // The record's place taken by a folder once the data are read: the record cannot be written there.
    ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    const QString record = Reflash::PathSospeso();
    dopoTrama = [&](const ByteString& f) {
        if (uint8_t(f[3]) == LetturaFreezeFrame) QDir().mkpath(record + QStringLiteral("/occupato"));
    };
    prompts->shown.clear();
    Aggiorna();
    EXPECT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreBackup);
    EXPECT_FALSE(pagina()->UltimoEsito().programmazioneIniziata);
    EXPECT_EQ(Conta(EcuAvviaProgrammazione) + Conta(EcuCancellaFlash) + Conta(EcuScriviFlash), 0);
    ASSERT_FALSE(prompts->shown.empty());
    EXPECT_TRUE(prompts->shown[0].text.contains(QDir::toNativeSeparators(record))) << prompts->shown[0].text.toStdString();
    // The page names the record's folder, not the connection: nothing was changed in the unit.
    const QString cartella = QDir::toNativeSeparators(QFileInfo(record).absolutePath());
    const QString senzaMotivo = StatusTexts::Messaggio(StatusTexts::Testo::BackupNonSalvato).arg(cartella, QStringLiteral("%2"));
    EXPECT_TRUE(Messaggio().startsWith(CRLF + Lingue.Voce(30) + CRLF + senzaMotivo.left(senzaMotivo.indexOf(QStringLiteral("%2")))))
        << Messaggio().toStdString();
    EXPECT_FALSE(Messaggio().contains(Lingue.Voce(31))) << Messaggio().toStdString();
}

// While it runs the page says what the update does to the unit (not "press Start"): saving its data,
// programming it, writing the data back, reading them back; and the end is said in a notice that holds
// nothing up. A record that cannot be removed once the unit holds its data again (a folder in its
// place, which no one can remove as a file) is said on the page and in that notice.
TEST_F(RecordAggiornamento, ThePageSaysEachStageAndTheEndAndARecordLeftBehind) {
    using Reflash::Testo;
    const QString record = Reflash::PathSospeso();
    std::map<int, QString> detto;   // what the page said when the unit got the first frame of each command
    QString allaVerifica;           // ...and at the first frame after the unit stored its data
    bool memorizzato = false;
    dopoTrama = [&](const ByteString& f) {
        const int c = uint8_t(f[3]);
        if (memorizzato && allaVerifica.isEmpty()) allaVerifica = Messaggio();
        detto.emplace(c, Messaggio());
        if (c == EcuMemorizza) {
            memorizzato = true;
            QFile::remove(record);
            QDir().mkpath(record + QStringLiteral("/occupato"));
        }
    };
    Aggiorna();
    ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::NessunErrore) << Messaggio().toStdString();
    EXPECT_EQ(detto[EcuLeggiIdentificazione], Reflash::Messaggio(Testo::FaseSalvataggio));
    for (uint8_t c : {EcuAvviaProgrammazione, EcuCancellaFlash, EcuScriviFlash, EcuFineProgrammazione})
        EXPECT_EQ(detto[c], Reflash::Messaggio(Testo::FaseProgrammazione)) << int(c);
    for (uint8_t c : {EcuScriviBlocco2, EcuScriviMappa, EcuMemorizza}) EXPECT_EQ(detto[c], Reflash::Messaggio(Testo::FaseRipristino)) << int(c);
    EXPECT_EQ(allaVerifica, Reflash::Messaggio(Testo::FaseVerifica));

    ASSERT_TRUE(pagina()->UltimoEsito().recordRimasto.has_value());
    const QString rimasto = Reflash::Messaggio(Testo::RecordNonCancellato)
                                .arg(QDir::toNativeSeparators(record), *pagina()->UltimoEsito().recordRimasto);
    EXPECT_EQ(Messaggio(), CRLF + Lingue.Voce(36) + CRLF + rimasto);
    ASSERT_EQ(prompts->notices.size(), 1u);
    EXPECT_EQ(prompts->notices[0].text, Reflash::Messaggio(Testo::AggiornamentoCompletato) + QStringLiteral("\n\n") + rimasto);
    EXPECT_EQ(prompts->notices[0].icon, prompt::Icon::Warning);
}

// While a damaged record is there the service page says so, in place of offering the newer firmware, and
// names what Update does with it: finish from the newest backup, or, with none, forget the record. Forgetting
// asks first (No keeps it); where no backup was found, the confirmation is all Update asks before the update.
TEST_F(RecordAggiornamento, TheServicePageSaysADamagedRecordAndForgetsItOnlyWhenToldTwice) {
    using Reflash::Testo;
    auto pagina_ = [this] {
        pagina()->CaricaVersioneCentralina(ModBlck::Blocchi[BloccoFirmware].Risposta, ModMain::IdFirmwareImmagine);
        return Messaggio();
    };
    const QString offertaNormale = pagina_();
    const QString backup = ScriviBackup(QStringLiteral("Kest/ConfigLPG/Backup_2024-05-02_09-00-00.var"));
    const QString danno = Reflash::Messaggio(Testo::RecordFaseIgnota).arg(QStringLiteral("X"));
    const QString aggiorna = pagina()->CmdUpdate->text();

    ScriviRecord("Backup=" + backup.toUtf8() + "\r\nRipresa=X\r\nPorta=0\r\n" + IdentitaDaTabella().RigheRecord());
    EXPECT_NE(pagina_(), offertaNormale);
    EXPECT_TRUE(Messaggio().startsWith(Reflash::Messaggio(Testo::PaginaDanneggiato).arg(danno, QDir::toNativeSeparators(backup), aggiorna)))
        << Messaggio().toStdString();
    // Connected, the unit runs a firmware: the offer may forget, after asking.
    prompts->answers.assign({prompt::Answer::Forget, prompt::Answer::No});
    Clic(pagina()->CmdUpdate);
    ASSERT_EQ(prompts->shown.size(), 2u);
    EXPECT_TRUE(prompts->shown[0].text.startsWith(Reflash::Messaggio(Testo::DomandaRecuperoDanneggiato).arg(QDir::toNativeSeparators(backup))));
    EXPECT_EQ(prompts->shown[0].buttons, prompt::Buttons::YesNoForget);
    EXPECT_EQ(prompts->shown[0].predefinita, prompt::Answer::No);   // the stage is not known
    EXPECT_TRUE(Reflash::LeggiSospeso().has_value());
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);

    // No backup anywhere: the page says so, and Update only asks whether to forget the record.
    ASSERT_TRUE(QFile::remove(backup));
    ScriviRecord("Ripresa=Programmazione\r\nPorta=0\r\n");
    pagina_();
    EXPECT_TRUE(Messaggio().startsWith(Reflash::Messaggio(Testo::PaginaDanneggiatoSenzaBackup)
                                           .arg(Reflash::Messaggio(Testo::RecordSenzaBackup), aggiorna)))
        << Messaggio().toStdString();
    for (const prompt::Answer risposta : {prompt::Answer::No, prompt::Answer::Yes}) {
        prompts->shown.clear();
        prompts->answers.assign({risposta});
        Clic(pagina()->CmdUpdate);
        ASSERT_EQ(prompts->shown.size(), 1u);
        EXPECT_EQ(prompts->shown[0].text, Reflash::Messaggio(Testo::ConfermaDimentica));
        EXPECT_EQ(prompts->shown[0].predefinita, prompt::Answer::No);
        EXPECT_EQ(Reflash::LeggiSospeso().has_value(), risposta == prompt::Answer::No);
        // Once it is forgotten, Update asks for the update as it does with no record.
        EXPECT_EQ(ModMain::FlagAggiornaFirmware, risposta == prompt::Answer::Yes ? 1 : 0);
    }
    EXPECT_EQ(Messaggio(), offertaNormale);
}

// Start again after a failure that left the unit running its firmware (it refused to enter programming):
// the unit on the cable now may be another one. It says who it is before anything is sent that changes
// it: another unit gets nothing; one that cannot be told (both production data blank, or its own
// unreadable: a reply of another length) is asked about, and only a Yes programs it. Nothing sent, the
// page says the unit was not changed and offers no Start. A unit whose production data stay unreadable is
// asked about again once its new firmware runs: the Yes before named no unit it could be matched with.
TEST_F(RecordAggiornamento, StartAgainChecksTheUnitThatAnswersBeforeProgrammingIt) {
    enum class Dopo { Altra, Bianca, Illeggibile };
    using A = prompt::Answer;
    const struct {
        const char* nome;
        Dopo unita;                    // the unit that answers Start again
        std::vector<A> risposte;       // to the questions about a unit that cannot be told
        int domande;
        bool programma;
        int32_t classe;
    } casi[] = {
        {"another unit", Dopo::Altra, {A::Yes}, 0, false, Reflash::ErroreAvvio},
        {"blank, No", Dopo::Bianca, {A::No}, 1, false, Reflash::ErroreAvvio},
        {"blank, Yes", Dopo::Bianca, {A::Yes}, 1, true, Reflash::NessunErrore},
        {"unreadable, No", Dopo::Illeggibile, {A::No}, 1, false, Reflash::ErroreAvvio},
        {"unreadable, Yes, then No once it runs its new firmware", Dopo::Illeggibile, {A::Yes, A::No}, 2, true,
         Reflash::ErroreRipristino},
        {"unreadable, Yes both times", Dopo::Illeggibile, {A::Yes, A::Yes}, 2, true, Reflash::NessunErrore},
    };
    const ByteString propria = link->blockData(BloccoProduzione);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ByteString produzione = propria;
        if (c.unita == Dopo::Bianca) std::fill(produzione.begin(), produzione.begin() + 6, '\0');   // serial, batch, week, year
        link->setBlockData(BloccoProduzione, produzione);
        ModBlck::LeggiBlocco(BloccoProduzione);
        link->failUnitCommand(EcuAvviaProgrammazione, fake::Fault::StatusZero, 1);
        ASSERT_NO_FATAL_FAILURE(Aggiorna());
        ASSERT_EQ(pagina()->UltimoEsito().classe, Reflash::ErroreAvvio);
        ASSERT_TRUE(pagina()->CmdOk->isEnabled());
        if (c.unita == Dopo::Altra) produzione[0] = char(produzione[0] + 1);   // another car's unit plugged in meanwhile
        if (c.unita == Dopo::Illeggibile) produzione.resize(5);                 // its reply one of another length
        link->setBlockData(BloccoProduzione, produzione);
        link->clearRecording();
        prompts->shown.clear();
        prompts->answers.assign(c.risposte.begin(), c.risposte.end());
        Clic(pagina()->CmdOk);
        const auto domande = std::count_if(prompts->shown.begin(), prompts->shown.end(), [](const prompt::Box& b) {
            return b.text.startsWith(Reflash::Messaggio(Reflash::Testo::DomandaCentralinaIncerta).section(QLatin1Char('%'), 0, 0));
        });
        EXPECT_EQ(domande, c.domande);
        EXPECT_EQ(Inviato(EcuAvviaProgrammazione) || Inviato(EcuCancellaFlash), c.programma);
        EXPECT_EQ(pagina()->UltimoEsito().classe, c.classe) << Messaggio().toStdString();
        EXPECT_EQ(pagina()->UltimoEsito().AltraONonConfermata(), c.classe != Reflash::NessunErrore);
        EXPECT_EQ(Inviato(EcuScriviBlocco5) || Inviato(EcuScriviMappa), c.classe == Reflash::NessunErrore);
        EXPECT_EQ(pagina()->CmdOk->isEnabled(), false);
        if (c.classe != Reflash::NessunErrore) {
            if (!c.programma) {
                EXPECT_TRUE(Messaggio().startsWith(CRLF + Lingue.Voce(30) + CRLF + Lingue.Voce(31))) << Messaggio().toStdString();
            }
            EXPECT_FALSE(Messaggio().contains(Reflash::Messaggio(Reflash::Testo::RipetiAggiornamento).arg(pagina()->CmdOk->text())));
            prompts->answers.assign({prompt::Answer::Yes});
            Clic(pagina()->CmdCancel);
        }
        Reflash::CancellaSospeso();
        link->setBlockData(BloccoProduzione, propria);
        ASSERT_NO_FATAL_FAILURE(Tick());
        ASSERT_NO_FATAL_FAILURE(Tick());
        ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    }
}

}  // namespace
