// The settings an autotuning run saves before it changes the unit: their file (one per unit) read back
// as written, a damaged, cut or doubled file refused whole with the line at fault, whose it is taken
// from its name where its lines cannot say, the previous version's file still read, every folder made
// for it and every removal synced, a restore that counts only what the unit holds when read back and
// leaves calibration mode before anything else (the changeover back on the dashboard switch), and the
// write-back at start that keeps the file until the unit confirms it.
#include "pages/autotuning/EseguiTaratura.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <optional>
#include <set>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

// What becomes of the system's fsync in this test program: as the system does it, unless a test
// watches it (a folder synced cannot be seen otherwise, nor made to fail for a test that runs as root).
static std::function<int(int fd)> FsyncDiProva;
extern "C" int fsync(int fd) {
    if (FsyncDiProva) return FsyncDiProva(fd);
    return static_cast<int>(::syscall(SYS_fsync, fd));
}

namespace {

using TaraturaSospesa::Salvataggio;

class SalvataggioTaratura : public fake::LinkTest {
protected:
    void SetUp() override {
        fake::LinkTest::SetUp();
        ASSERT_TRUE(radice.isValid());
        ModMain::ImpostaPercorsi(radice.path());
    }

    // Settings unlike the unit's zeros in every part, so that each part's restore shows.
    static Salvataggio Esempio(bool conMappa) {
        Salvataggio s;
        s.centralina.firmware = ByteString("\x01\x02\x22", 3);
        s.centralina.produzione = std::array<int32_t, 4>{1234, 42, 3, 9};
        s.quando = QDateTime(QDate(2009, 1, 12), QTime(14, 30, 5));
        s.blocco2 = ModBlck::Blocchi[BloccoStato];
        s.blocco3 = ModBlck::Blocchi[BloccoConfigurazione];
        // Block 2: petrol, the fuel in use the unit's own, the correction in its steps of 128 us.
        s.blocco2.Val = {1, 0, 3, 4, 5, 6, 256};
        for (size_t i = 0; i < s.blocco3.Val.size(); ++i) s.blocco3.Val[i] = int32_t(i % 5 + 1);
        s.obd[3][0] = 4;
        s.obd[22][23] = 0xFE;
        if (conMappa) {
            TaraturaSospesa::MappaSalvata m;
            for (auto& riga : m.mappa) riga.fill(10);
            m.parametri[0] = 5;
            m.parametri[15] = 0x80;
            s.mappa = m;
        }
        return s;
    }
    static QString File() { return TaraturaSospesa::Path(Esempio(false).centralina); }

    static QByteArray Contenuto(const QString& path = File()) {
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static void Sostituisci(const QByteArray& contenuto, const QString& path = File()) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }
    // The unit on the fake link answers with Esempio's production data.
    void CentralinaDellEsempio() {
        link->setBlockData(BloccoProduzione, ByteString("\xD2\x04\x2A\x00\x03\x09\x00\x00\x00\x00\x00\x00", 12));
    }

    QTemporaryDir radice;
};

TEST_F(SalvataggioTaratura, EachUnitsFileGivesBackWhatWasSavedWithOrWithoutTheMap) {
    EXPECT_TRUE(TaraturaSospesa::Elenco().isEmpty());
    for (const bool conMappa : {false, true}) {
        SCOPED_TRACE(conMappa ? "with the map" : "without the map");
        const Salvataggio s = Esempio(conMappa);
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
        EXPECT_EQ(TaraturaSospesa::Elenco(), QStringList{File()});
        const TaraturaSospesa::Lettura l = TaraturaSospesa::Leggi(File());
        ASSERT_TRUE(l.esiste);
        ASSERT_TRUE(l.salvataggio) << l.problema.toStdString();
        EXPECT_EQ(l.salvataggio->centralina, s.centralina);
        EXPECT_EQ(l.salvataggio->quando, s.quando);
        EXPECT_EQ(l.salvataggio->blocco2.Val, s.blocco2.Val);
        EXPECT_EQ(l.salvataggio->blocco3.Val, s.blocco3.Val);
        // The blocks come back ready to be written: with their layout and read request.
        EXPECT_EQ(l.salvataggio->blocco3.Richiesta, ModBlck::Blocchi[BloccoConfigurazione].Richiesta);
        EXPECT_EQ(l.salvataggio->obd, s.obd);
        EXPECT_FALSE(l.salvataggio->mappaIgnota);
        ASSERT_EQ(l.salvataggio->mappa.has_value(), conMappa);
        if (conMappa) {
            EXPECT_EQ(l.salvataggio->mappa->mappa, s.mappa->mappa);
            EXPECT_EQ(l.salvataggio->mappa->parametri, s.mappa->parametri);
        }
    }
    // Another unit's settings go to a file of their own, beside the first unit's; so do those of a unit
    // without production data.
    Salvataggio altra = Esempio(false), senza = Esempio(false);
    altra.centralina.produzione = std::array<int32_t, 4>{77, 5, 40, 8};
    senza.centralina.produzione = std::array<int32_t, 4>{0, 0, 0, 0};
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(altra, errore));
    ASSERT_TRUE(TaraturaSospesa::Scrivi(senza, errore));
    EXPECT_EQ(TaraturaSospesa::Elenco().size(), 3);
    EXPECT_EQ(TaraturaSospesa::Leggi(File()).salvataggio->centralina, Esempio(false).centralina);
    EXPECT_EQ(TaraturaSospesa::Leggi(TaraturaSospesa::Path(altra.centralina)).salvataggio->centralina, altra.centralina);
    EXPECT_EQ(TaraturaSospesa::Leggi(TaraturaSospesa::Path(senza.centralina)).salvataggio->centralina, senza.centralina);
    ASSERT_TRUE(TaraturaSospesa::Cancella(File(), errore)) << errore.toStdString();
    EXPECT_FALSE(TaraturaSospesa::Leggi(File()).esiste);
    EXPECT_EQ(TaraturaSospesa::Elenco().size(), 2);
}

TEST_F(SalvataggioTaratura, ADamagedOrCutFileIsRefusedNamingTheLineAtFault) {
    // The lines of a file, changed, and its last line's count made right again: what is left to
    // refuse is the change itself.
    auto righe = [](const QByteArray& f) {
        QList<QByteArray> r = f.split('\n');
        while (!r.isEmpty() && r.last().isEmpty()) r.removeLast();
        return r;
    };
    auto ricontato = [righe](QByteArray f) {
        QList<QByteArray> r = righe(f);
        r.removeLast();
        return r.join('\n') + "\nFine=" + QByteArray::number(r.size()) + "\r\n";
    };
    auto senza = [righe](const char* chiave) {
        return [=](QByteArray f) {
            QByteArray fuori;
            for (const QByteArray& r : righe(f))
                if (!r.startsWith(chiave)) fuori += r + '\n';
            return fuori;
        };
    };
    auto cambia = [](const char* da, const char* a) { return [da, a](QByteArray f) { return f.replace(da, a); }; };
    // Element `k` of a block's line given the value `v`.
    auto elemento = [righe, ricontato](const char* chiave, int k, const char* v) {
        return [=](QByteArray f) {
            QList<QByteArray> r = righe(f);
            for (QByteArray& riga : r) {
                if (!riga.startsWith(chiave)) continue;
                QList<QByteArray> valori = riga.mid(int(strlen(chiave))).trimmed().split(',');
                valori[k] = v;
                riga = chiave + valori.join(',') + '\r';
            }
            return ricontato(r.join('\n') + '\n');
        };
    };
    const QString troncato = ModTaratura::Messaggio(ModTaratura::Testo::FileTroncato);
    struct Caso {
        const char* nome;
        std::function<QByteArray(QByteArray)> danneggia;
        QString problema;   // the line named, or the whole reason
    };
    std::vector<Caso> casi = {
        {"production data that do not read", cambia("Produzione=1234:42:3:9", "Produzione=1234:42:x:9"), "Produzione"},
        {"an identification that is no hex", cambia("Identificazione=010222", "Identificazione=01022"), "Identificazione"},
        {"a date that does not read", cambia("Salvata=2009", "Salvata=20x9"), "Salvata"},
        {"a value of block 2 missing", [](QByteArray f) { return f.replace("Blocco2=1,0,", "Blocco2=0,"); }, "Blocco2"},
        {"a word among block 3's values", cambia("Blocco3=1,2,", "Blocco3=1,two,"), "Blocco3"},
        // Values their element cannot carry: written, they would reach the unit as other numbers.
        {"65536 in a 16-bit element", elemento("Blocco3=", 3, "65536"), "Blocco3"},
        {"a negative number in an unsigned byte", elemento("Blocco3=", 0, "-1"), "Blocco3"},
        {"256 in an unsigned byte", elemento("Blocco3=", 4, "256"), "Blocco3"},
        {"-129 in a signed byte", elemento("Blocco3=", 2, "-129"), "Blocco3"},
        {"40000 in a signed word", elemento("Blocco3=", 17, "40000"), "Blocco3"},
        {"past 32 bits", elemento("Blocco3=", 5, "4294967296"), "Blocco3"},
        {"a correction that is not a number of its 128 us steps", elemento("Blocco2=", 6, "300"), "Blocco2"},
        {"a correction past its signed byte of steps", elemento("Blocco2=", 6, "16384"), "Blocco2"},
        {"the OBD map cut short", [](QByteArray f) { return f.replace("MappaObd=00", "MappaObd="); }, "MappaObd"},
        {"a map byte that is no hex", [](QByteArray f) { return f.replace("MappaCorrezione=0A", "MappaCorrezione=0G"); },
         "MappaCorrezione"},
        {"the map without its parameters", [=](QByteArray f) { return ricontato(senza("ParametriMappa=")(f)); },
         "ParametriMappa"},
        // Cut at a line end: without the line that closes the file, or short of lines it counts.
        {"cut before the map's two lines", [righe](QByteArray f) { return righe(f).mid(0, 6).join('\n') + '\n'; }, troncato},
        {"cut before its last line", [righe](QByteArray f) { return righe(f).mid(0, 8).join('\n') + '\n'; }, troncato},
        {"emptied", [](QByteArray) { return QByteArray(); }, ModTaratura::Messaggio(ModTaratura::Testo::FileVuoto)},
        {"a line lost within", senza("Salvata="), "Fine"},
        {"a line added within", [](QByteArray f) { return f.replace("Blocco3=", "Altro=1\r\nBlocco3="); }, "Fine"},
        // Two copies of a line, counted: which one holds is not known.
        {"block 3 twice", [=](QByteArray f) { return ricontato(f.replace("Blocco3=", "Blocco3=1,2\r\nBlocco3=")); },
         ModTaratura::Messaggio(ModTaratura::Testo::RigaDoppia).arg("Blocco3")},
        {"the production data twice",
         [=](QByteArray f) { return ricontato(f.replace("Produzione=", "Produzione=1234:42:3:9\r\nProduzione=")); },
         ModTaratura::Messaggio(ModTaratura::Testo::RigaDoppia).arg("Produzione")},
    };
    // The second copy behind a blank that is not a byte's blank: still the same key, to the count as to
    // the reader of the values.
    const std::pair<const char*, const char*> bianchi[] = {{"block 3 twice, a no-break space before the second", "\u00A0"},
                                                          {"block 3 twice, a next-line before the second", "\u0085"},
                                                          {"block 3 twice, an em space before the second", "\u2003"},
                                                          {"block 3 twice, an ideographic space before the second", "\u3000"}};
    for (const auto& [nome, bianco] : bianchi) {
        const QByteArray prima(bianco);
        casi.push_back({nome, [=](QByteArray f) { return ricontato(f.replace("Blocco3=", "Blocco3=1,2\r\n" + prima + "Blocco3=")); },
                        ModTaratura::Messaggio(ModTaratura::Testo::RigaDoppia).arg("Blocco3")});
    }
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(true), errore));
    const QByteArray integro = Contenuto();
    ASSERT_TRUE(TaraturaSospesa::Leggi(File()).salvataggio);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QByteArray danneggiato = c.danneggia(integro);
        ASSERT_NE(danneggiato, integro);
        Sostituisci(danneggiato);
        const TaraturaSospesa::Lettura l = TaraturaSospesa::Leggi(File());
        EXPECT_TRUE(l.esiste);
        EXPECT_FALSE(l.salvataggio);
        EXPECT_TRUE(l.problema.contains(c.problema)) << l.problema.toStdString();
    }
}

// The previous version kept one file, without the line that closes it. Still read; but without the
// map's lines it cannot show whether they were lost, and the offer says so.
TEST_F(SalvataggioTaratura, TheFileOfThePreviousVersionIsStillRead) {
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(true), errore));
    QList<QByteArray> righe = Contenuto().split('\n');
    while (!righe.isEmpty() && (righe.last().isEmpty() || righe.last().startsWith("Fine="))) righe.removeLast();
    ASSERT_TRUE(TaraturaSospesa::Cancella(File(), errore));
    QList<QByteArray> senzaProduzione = righe;
    senzaProduzione.removeAt(1);
    ASSERT_TRUE(righe[1].startsWith("Produzione="));
    const struct {
        const char* nome;
        QList<QByteArray> righe;
        bool letto, mappa, mappaIgnota;
    } casi[] = {
        {"with the map", righe, true, true, false},
        {"without the map", righe.mid(0, 6), true, false, true},
        {"without production data", senzaProduzione, false, false, false},
        {"with the map but not its parameters", righe.mid(0, 7), false, false, false},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        Sostituisci(c.righe.join('\n') + '\n', TaraturaSospesa::PathPrecedente());
        EXPECT_EQ(TaraturaSospesa::Elenco(), QStringList{TaraturaSospesa::PathPrecedente()});
        const TaraturaSospesa::Lettura l = TaraturaSospesa::Leggi(TaraturaSospesa::PathPrecedente());
        ASSERT_EQ(l.salvataggio.has_value(), c.letto) << l.problema.toStdString();
        if (!c.letto) continue;
        EXPECT_EQ(l.salvataggio->centralina, Esempio(true).centralina);
        EXPECT_EQ(l.salvataggio->blocco3.Val, Esempio(true).blocco3.Val);
        EXPECT_EQ(l.salvataggio->mappa.has_value(), c.mappa);
        EXPECT_EQ(l.salvataggio->mappaIgnota, c.mappaIgnota);
    }
}

TEST_F(SalvataggioTaratura, TheRestoreCountsOnlyWhatTheUnitHoldsWhenReadBack) {
    struct Caso {
        const char* nome;
        uint8_t trattenuto;   // a write the unit acknowledges but does not keep (0: none)
        bool benzina, blocco3, blocco2, obd, mappa;
    };
    const std::vector<Caso> casi = {
        {"the unit keeps all of it", 0, true, true, true, true, true},
        {"block 3 not kept", EcuScriviBlocco3, true, false, true, true, true},
        {"block 2 not kept", EcuScriviBlocco2, true, true, false, true, true},
        {"the OBD map not kept", EcuScriviMappaObd, true, true, true, false, true},
        {"the correction map not kept", EcuScriviMappa, true, true, true, true, false},
    };
    const ByteString b2 = link->blockData(BloccoStato), b3 = link->blockData(BloccoConfigurazione);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        link->setBlockData(BloccoStato, b2);
        link->setBlockData(BloccoConfigurazione, b3);
        link->mapObd.fill(0);
        link->mapCorrection.fill(0);
        link->frameHook = [&c](const ByteString& frame) -> std::optional<ByteString> {
            if (c.trattenuto == 0 || frame.size() < 4 || uint8_t(frame[3]) != c.trattenuto) return std::nullopt;
            return fake::unitReply(c.trattenuto, {});
        };
        const Salvataggio s = Esempio(true);
        const TaraturaSospesa::EsitoRipristino e = TaraturaSospesa::Ripristina(s);
        EXPECT_EQ(e.benzina, c.benzina);
        EXPECT_EQ(e.blocco3, c.blocco3);
        EXPECT_EQ(e.blocco2, c.blocco2);
        EXPECT_EQ(e.obd, c.obd);
        EXPECT_EQ(e.mappa, c.mappa);
        EXPECT_EQ(e.riuscito(), c.trattenuto == 0);
        // The program's table shows what the unit holds, kept or not.
        EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val == s.blocco3.Val, c.blocco3);
        EXPECT_EQ(ModBlck::MappaObd == s.obd, c.obd);
    }
}

TEST_F(SalvataggioTaratura, TheUnitIsOnPetrolAndOutOfCalibrationModeBeforeItsSettingsChange) {
    // Block 2 as the unit holds it: gas selected (element 0) and in use (element 1), calibration mode.
    ByteString b2 = link->blockData(BloccoStato);
    ASSERT_GE(b2.size(), 3u);
    b2[0] = 3;
    b2[1] = 3;
    b2[2] = 0x02 | 0x01;
    link->setBlockData(BloccoStato, b2);
    const Salvataggio s = Esempio(false);
    std::vector<ByteString> scritture;
    link->afterFrame = [&](const ByteString& frame) {
        if (frame.size() > 4 && (uint8_t(frame[3]) == EcuScriviBlocco2 || uint8_t(frame[3]) == EcuScriviBlocco3))
            scritture.push_back(frame);
    };
    EXPECT_TRUE(TaraturaSospesa::Ripristina(s).riuscito());
    ASSERT_EQ(scritture.size(), 3u);
    // First petrol selected and calibration mode left on the unit's own block 2 (the changeover given
    // back to the dashboard switch), then block 3 and block 2 as saved.
    EXPECT_EQ(uint8_t(scritture[0][3]), EcuScriviBlocco2);
    EXPECT_EQ(uint8_t(scritture[0][4]), 0) << "petrol selected";
    EXPECT_EQ(uint8_t(scritture[0][5]), 3) << "the rest of the unit's block as it was";
    EXPECT_EQ(uint8_t(scritture[0][6]), 0x00) << "calibration mode left, the switch in charge again";
    EXPECT_EQ(uint8_t(scritture[1][3]), EcuScriviBlocco3);
    EXPECT_EQ(uint8_t(scritture[2][3]), EcuScriviBlocco2);
    EXPECT_EQ(uint8_t(scritture[2][4]), uint8_t(s.blocco2.Val[0]));
}

// The write-back the installer asked for at start: the file goes only when the unit confirmed every
// part, and a file that cannot go is said.
TEST_F(SalvataggioTaratura, TheWriteBackKeepsTheFileUntilTheUnitConfirmsIt) {
    CentralinaDellEsempio();
    const struct {
        const char* nome;
        uint8_t trattenuto;      // a write the unit acknowledges but does not keep (0: none)
        bool fileIndelebile;     // the file's place taken by a folder while the unit is written
        bool fileResta;
        std::vector<ModTaratura::Testo> riquadri;
    } casi[] = {
        {"confirmed", 0, false, false, {ModTaratura::Testo::SospesaRiscritta}},
        {"block 3 not kept", EcuScriviBlocco3, false, true, {}},
        {"confirmed, but the file cannot be deleted", 0, true, true,
         {ModTaratura::Testo::SospesaRiscritta, ModTaratura::Testo::NonCancellabile}},
    };
    const ByteString b2 = link->blockData(BloccoStato), b3 = link->blockData(BloccoConfigurazione);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        link->setBlockData(BloccoStato, b2);
        link->setBlockData(BloccoConfigurazione, b3);
        QDir(File()).removeRecursively();
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(false), errore));
        link->frameHook = [&c](const ByteString& frame) -> std::optional<ByteString> {
            if (c.trattenuto == 0 || frame.size() < 4 || uint8_t(frame[3]) != c.trattenuto) return std::nullopt;
            return fake::unitReply(c.trattenuto, {});
        };
        link->afterFrame = [&c](const ByteString& frame) {
            if (!c.fileIndelebile || frame.size() < 4 || uint8_t(frame[3]) != EcuScriviBlocco3) return;
            QFile::remove(File());
            ASSERT_TRUE(QDir().mkpath(File() + QStringLiteral("/dentro")));
        };
        prompts->shown.clear();
        TaraturaSospesa::FlagScrittura = TaraturaSospesa::RiscriviImpostazioni;
        TaraturaSospesa::FileScrittura = File();
        ScriviTaraturaSospesa();
        EXPECT_EQ(TaraturaSospesa::FlagScrittura, TaraturaSospesa::NessunaScrittura);
        EXPECT_EQ(QFileInfo::exists(File()), c.fileResta);
        if (c.riquadri.empty()) {
            // What was not given back, and where the settings stay.
            ASSERT_EQ(prompts->shown.size(), 1u);
            EXPECT_TRUE(prompts->shown[0].text.contains(QDir::toNativeSeparators(File()))) << prompts->shown[0].text.toStdString();
            continue;
        }
        ASSERT_EQ(prompts->shown.size(), c.riquadri.size());
        for (size_t i = 0; i < c.riquadri.size(); ++i)
            EXPECT_TRUE(prompts->shown[i].text.startsWith(ModTaratura::Messaggio(c.riquadri[i]).section(QLatin1Char('%'), 0, 0)))
                << prompts->shown[i].text.toStdString();
    }
}

// Where its lines cannot say whose it is (emptied, cut, its production data damaged or doubled), the
// file's own name does, when it is production data as the program names files; otherwise the unit
// stays unknown. What its lines say comes first.
TEST_F(SalvataggioTaratura, WhereItsLinesCannotSayTheNameOfTheFileNamesItsUnit) {
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(false), errore));
    const QByteArray integro = Contenuto();   // production data 1234:42:3:9
    ASSERT_TRUE(QFile::remove(File()));
    using Produzione = std::array<int32_t, 4>;
    const QByteArray vuoto, guasto = QByteArray(integro).replace("Produzione=1234:42:3:9", "Produzione=1234:42:x:9"),
                            doppio = QByteArray(integro).replace("Produzione=", "Produzione=1:2:3:4\r\nProduzione="),
                            tagliato = integro.left(integro.indexOf("Produzione=")),
                            blocco3 = QByteArray(integro).replace("Blocco3=1,", "Blocco3=x,");
    const struct {
        const char* nome;
        QByteArray contenuto;
        std::optional<Produzione> produzione;
    } casi[] = {
        {"1234-42-3-9.ini", vuoto, Produzione{1234, 42, 3, 9}},
        {"77-5-40-8.ini", guasto, Produzione{77, 5, 40, 8}},
        {"77-5-40-8.ini", doppio, Produzione{77, 5, 40, 8}},
        {"77-5-40-8.ini", tagliato, Produzione{77, 5, 40, 8}},
        {"65535-65535-255-255.ini", vuoto, Produzione{65535, 65535, 255, 255}},
        {"0-1-0-0.ini", vuoto, Produzione{0, 1, 0, 0}},
        // Its lines name the unit: they count, whatever the name says.
        {"77-5-40-8.ini", blocco3, Produzione{1234, 42, 3, 9}},
        {"77-5-40-8.ini", integro, Produzione{1234, 42, 3, 9}},
        // Names that are not production data.
        {"SenzaDatiProduzione.ini", vuoto, std::nullopt},
        {"0-0-0-0.ini", vuoto, std::nullopt},
        {"01234-42-3-9.ini", vuoto, std::nullopt},
        {"1234-42-3.ini", vuoto, std::nullopt},
        {"1234-42-3-9-1.ini", vuoto, std::nullopt},
        {"-1234-42-3-9.ini", vuoto, std::nullopt},
        {"1234-42-3-+9.ini", vuoto, std::nullopt},
        {"1234-42-256-9.ini", vuoto, std::nullopt},
        {"65536-42-3-9.ini", vuoto, std::nullopt},
        {"1234-42-3-99999999999.ini", vuoto, std::nullopt},
        {"1234-42-3-9.ini.ini", vuoto, std::nullopt},
    };
    const QDir cartella(QFileInfo(File()).absolutePath());
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        const QString path = cartella.filePath(QLatin1String(c.nome));
        Sostituisci(c.contenuto, path);
        const TaraturaSospesa::Lettura l = TaraturaSospesa::Leggi(path);
        EXPECT_EQ(l.centralina.produzione, c.produzione);
        ASSERT_TRUE(QFile::remove(path));
    }
}

// A unit's first file makes its folders: each is synced in its parent as well as the file in its own,
// so that none of them is lost to a power cut. A folder that cannot be synced is a failed save.
TEST_F(SalvataggioTaratura, EveryFolderMadeForTheFileIsSyncedInItsParent) {
    std::vector<QString> sincronizzate;
    QString cartellaGuasta;
    FsyncDiProva = [&](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            const QString cartella = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(fd)).symLinkTarget();
            sincronizzate.push_back(cartella);
            if (cartella == cartellaGuasta) {
                errno = EIO;
                return -1;
            }
        }
        return static_cast<int>(::syscall(SYS_fsync, fd));
    };
    const QString radiceReale = QFileInfo(radice.path()).canonicalFilePath();
    const QString kest = radiceReale + QStringLiteral("/Kest"), sospese = kest + QStringLiteral("/TaraturaSospesa");
    const struct {
        const char* nome;
        const char* esistente;   // made beforehand, under the root
        std::set<QString> sincronizzate;
    } casi[] = {
        {"no Kest folder", nullptr, {radiceReale, kest, sospese}},
        {"Kest without its folder of settings", "Kest", {kest, sospese}},
        {"both there", "Kest/TaraturaSospesa", {sospese}},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        QDir(kest).removeRecursively();
        if (c.esistente) { ASSERT_TRUE(QDir(radiceReale).mkpath(QLatin1String(c.esistente))); }
        sincronizzate.clear();
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(false), errore)) << errore.toStdString();
        EXPECT_EQ(std::set<QString>(sincronizzate.begin(), sincronizzate.end()), c.sincronizzate);
        EXPECT_TRUE(TaraturaSospesa::Leggi(File()).salvataggio);
    }

    // Kest made, but not surely on disk: nothing saved, and the reason names the folder.
    QDir(kest).removeRecursively();
    cartellaGuasta = radiceReale;
    QString errore;
    EXPECT_FALSE(TaraturaSospesa::Scrivi(Esempio(false), errore));
    EXPECT_FALSE(QFile::exists(File()));
    EXPECT_TRUE(errore.contains(radiceReale) && errore.contains(QString::fromLocal8Bit(std::strerror(EIO))))
        << errore.toStdString();
    FsyncDiProva = nullptr;
}

// The file removed, but its folder not synced: the removal is done (the unit needs nothing of it any
// more), and what failed is said as it is, not as a file that could not be deleted.
TEST_F(SalvataggioTaratura, ARemovalWhoseFolderCannotBeSyncedIsDoneAndSaidAsItIs) {
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(false), errore));
    FsyncDiProva = [](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            errno = EIO;
            return -1;
        }
        return static_cast<int>(::syscall(SYS_fsync, fd));
    };
    const QString eio = QString::fromLocal8Bit(std::strerror(EIO));
    EXPECT_TRUE(TaraturaSospesa::Cancella(File(), errore));
    EXPECT_FALSE(QFile::exists(File()));
    EXPECT_TRUE(errore.contains(eio)) << errore.toStdString();

    FsyncDiProva = nullptr;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(false), errore));
    FsyncDiProva = [](int) {
        errno = EIO;
        return -1;
    };
    prompts->shown.clear();
    EXPECT_TRUE(CancellaTaraturaSospesa(File()));
    FsyncDiProva = nullptr;
    EXPECT_FALSE(QFile::exists(File()));
    ASSERT_EQ(prompts->shown.size(), 1u);
    const QString& riquadro = prompts->shown[0].text;
    EXPECT_TRUE(riquadro.startsWith(ModTaratura::Messaggio(ModTaratura::Testo::CancellataNonSincronizzata)
                                        .section(QLatin1Char('%'), 0, 0) +
                                    QDir::toNativeSeparators(File())))
        << riquadro.toStdString();
    EXPECT_TRUE(riquadro.contains(eio)) << riquadro.toStdString();
}

// Taken out of calibration mode for a file that cannot be read: petrol selected, and everything the run
// sets in the operating options cleared, so that the dashboard switch changes fuel again; the other
// options as they were. Confirmed only by what the unit holds when read back.
TEST_F(SalvataggioTaratura, OutOfCalibrationModeTheDashboardSwitchIsInChargeAgain) {
    const struct {
        const char* nome;
        uint8_t opzioni, attese;   // block 2 element 2 before and after
        bool trattenuto;           // the unit acknowledges the write but does not keep it
    } casi[] = {
        {"calibration mode, the changeover the program's", 0x03, 0x00, false},
        {"with adaptivity and emulation left as they are", 0x1B, 0x18, false},
        {"the changeover the program's alone", 0x01, 0x00, false},
        {"not in calibration mode", 0x00, 0x00, false},
        {"not kept by the unit", 0x03, 0x03, true},
    };
    const ByteString b2 = link->blockData(BloccoStato);
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        ByteString gas = b2;
        gas[0] = 3;
        gas[2] = char(c.opzioni);
        link->setBlockData(BloccoStato, gas);
        link->frameHook = [&c](const ByteString& frame) -> std::optional<ByteString> {
            if (!c.trattenuto || frame.size() < 4 || uint8_t(frame[3]) != EcuScriviBlocco2) return std::nullopt;
            return fake::unitReply(EcuScriviBlocco2, {});
        };
        EXPECT_EQ(TaraturaSospesa::EsciDaTaratura(), !c.trattenuto);
        const ByteString dopo = link->blockData(BloccoStato);
        EXPECT_EQ(uint8_t(dopo[2]), c.attese);
        EXPECT_EQ(uint8_t(dopo[0]), c.trattenuto ? 3 : 0) << "petrol selected";
    }
}

}  // namespace
