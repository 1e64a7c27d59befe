// The autotuning parameter file: exact keys, the fuel's temperature key, values and their rounding,
// keys missing from the file, the coded form, and the files that stop a run before it starts.
#include "pages/autotuning/ModTaratura.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace ModTaratura;

QString DatiTest(const char* nome) { return QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/") + QLatin1String(nome); }

// The parameters are variables of a namespace and keep their values from test to test, as they do
// from run to run. The fixture therefore starts from a known set: the fast file's values, with
// minimum speed 200 and temperature 50.
class ParametriTaratura : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        // A run before this one read every key.
        ASSERT_TRUE(CaricaParametriTaratura(DatiTest("ParaTun_fast.txt"), false).ok());
        // Has to come after the load, otherwise the file's speed and temperature would stay in
        // place of the 200 and 50 the tests expect.
        ImpostaPredefiniti();
    }
    // Writes the bytes exactly as given, without text mode, so that the line ends in a case reach
    // the parser unchanged, then loads the file. cng chooses which of the two temperature keys
    // counts.
    EsitoLettura Leggi(const QByteArray& contenuto, bool cng = false) {
        const QString path = dir.filePath(QStringLiteral("ParaTun.txt"));
        QFile f(path);
        // EXPECT and not ASSERT, because a fatal assertion can be used only in a function that
        // returns void.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
        // Closing flushes the contents; the loader opens the same path on its own.
        f.close();
        return CaricaParametriTaratura(path, cng);
    }
    QTemporaryDir dir;
};

TEST_F(ParametriTaratura, LinesSetTheirKeysByTheExactKeyAndTheFirstValue) {
    struct Caso {
        const char* nome;
        QByteArray file;
        bool cng;
        // A function and not a value, since the variable must be read after the load. Returning
        // double lets one table serve integer and real parameters, and a 32-bit integer fits a
        // double exactly.
        std::function<double()> variabile;
        double atteso;
    };
    // Where the key does not match, the expected value is the one SetUp left: 200 for the speed, 5
    // from the fast file for the tolerance. Integers go to the nearest whole number and ties to
    // the even one, so 2.5 gives 2, 3.5 gives 4 and -0.5 gives 0.
    const std::vector<Caso> casi = {
        {"LPG unit takes the LPG temperature", "Temp taratura=40\r\nTemp taratura cng=30\r\n", false, [] { return TempTaratura; }, 40},
        {"CNG unit takes the CNG temperature", "Temp taratura=40\r\nTemp taratura cng=30\r\n", true, [] { return TempTaratura; }, 30},
        {"a second = drops the rest", "Num Campioni minimo=4=9", false, [] { return NumCampioniMinimo; }, 4},
        {"blanks around the value", "Rpm minimi=  450 \r\n", false, [] { return RpmMinimi; }, 450},
        {"a blank before = makes another key", "Rpm minimi =400\r\n", false, [] { return RpmMinimi; }, 200},
        {"keys are case-sensitive", "rpm minimi=400\r\n", false, [] { return RpmMinimi; }, 200},
        {"integers round half to even (2.5)", "Rpm Massimo=2.5", false, [] { return RpmMassimo; }, 2},
        {"integers round half to even (3.5)", "Rpm Massimo=3.5", false, [] { return RpmMassimo; }, 4},
        {"integers round half to even (-0.5)", "Step di Correzione inj %=-0.5", false, [] { return StepCorrezioneInj; }, 0},
        {"reals keep their decimals", "Attesa minimo ms=12.75", false, [] { return AttesaMinimo_ms; }, 12.75},
        {"the later of two lines wins", "Attesa corr minimo ms=10\r\nAttesa corr minimo ms=20\r\n", false, [] { return AttesaCorrMinimo_ms; }, 20},
        {"the misspelt key is the key", "Tolleranza in correzine minimo %=7", false, [] { return TolleranzaCorrezioneMinimo; }, 7},
        {"the correctly spelt one is not", "Tolleranza in correzione minimo %=9", false, [] { return TolleranzaCorrezioneMinimo; }, 5},
        {"read but unused keys are kept", "TerzoSettore %=33\r\n", false, [] { return TerzoSettore; }, 33},
        {"remarks, blank lines and a final line end are ignored", "; remark\r\n\r\nRpm minimi=600\r\n\r\n", false, [] { return RpmMinimi; }, 600},
        {"bare LF line ends", "Rpm minimi=650\nNum Campioni massimo=7\n", false, [] { return NumCampioniMassimo; }, 7},
    };
    for (const Caso& c : casi) {
        // Needed for every case, because a load changes just the keys it finds. The 450 read by
        // the case with blanks would otherwise still be there when the next one expects 200.
        SetUp();
        const EsitoLettura e = Leggi(c.file, c.cng);
        // An unknown key is no error: the misspelt and wrongly cased ones are passed over and the
        // load still succeeds.
        EXPECT_TRUE(e.ok()) << c.nome;
        EXPECT_DOUBLE_EQ(c.variabile(), c.atteso) << c.nome;
    }
}

// A short file is accepted by the loader, and a variable it does not name keeps its earlier value.
// The defaults cover the minimum speed and the temperature; the rest carries over from whatever
// file was read last.
TEST_F(ParametriTaratura, KeysMissingFromTheFileKeepTheirValuesAndEveryStartResetsTwo) {
    RpmMinimi = 999;
    TempTaratura = 7;
    ImpostaPredefiniti();
    EXPECT_EQ(RpmMinimi, 200);
    EXPECT_EQ(TempTaratura, 50);
    // One key in the file: the speed goes from 200 to 400, while the temperature stays at the
    // default 50 set just before.
    ASSERT_TRUE(Leggi("Rpm minimi=400").ok());
    EXPECT_EQ(RpmMinimi, 400);
    EXPECT_EQ(TempTaratura, 50);
    // Everything else as the fast file, read before, left it.
    EXPECT_EQ(NumCampioniMinimo, 4);
    EXPECT_DOUBLE_EQ(PrimaAttesa_ms, 1500);
    EXPECT_EQ(MaxCicliNonInTolleranzaMinimo, 10);
}

TEST_F(ParametriTaratura, TheDecimalSeparatorIsTheLocales) {
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    // With a comma as the separator both spellings are read: 1,5 gives 1.5 and 2.5 stays 2.5.
    ASSERT_TRUE(Leggi("Attesa minimo ms=1,5\r\nFreq Campioni minimo ms=2.5\r\n").ok());
    EXPECT_DOUBLE_EQ(AttesaMinimo_ms, 1.5);
    EXPECT_DOUBLE_EQ(FreqCampioniMinimo_ms, 2.5);
}

TEST_F(ParametriTaratura, TheCodedCopyReadsLikeThePlainFile) {
    // Cleared first, so that the values checked below must come from the coded file and not from
    // the fast file SetUp loaded.
    RpmMinimi = 0;
    NumCampioniCorrInj = 0;
    AttesaRitornoMinimo_ms = 0;
    // The call is the same as for a plain file; the caller passes nothing to say that the contents
    // are coded.
    ASSERT_TRUE(CaricaParametriTaratura(DatiTest("ParaTun_coded.txt"), false).ok());
    EXPECT_EQ(RpmMinimi, 400);
    EXPECT_EQ(NumCampioniCorrInj, 4);
    EXPECT_DOUBLE_EQ(AttesaRitornoMinimo_ms, 3000);
    EXPECT_EQ(TempTaratura, 50);
    // The same file read for the other fuel: it holds both temperatures, and the flag alone turns
    // 50 into 30.
    ASSERT_TRUE(CaricaParametriTaratura(DatiTest("ParaTun_coded.txt"), true).ok());
    EXPECT_EQ(TempTaratura, 30);
}

// The two pairs of lists must stay in step with the parameters: 22 integers and 10 reals. One
// added to the module but not here would go unchecked.
TEST_F(ParametriTaratura, TheShippedFileSetsEveryKey) {
    // Every variable away from what the file gives, then the shipped file read.
    for (int32_t* v : {&TempTaratura, &RpmMinimi, &NumCampioniMinimo, &RpmMassimo, &NumCampioniMassimo,
                       &NumCampioniCorrInj, &CicliInTolleranzaInj, &MaxCicliNonInTolleranzaInj,
                       &TolleranzaCorrezioneInj, &StepCorrezioneInj, &MassimaCorrezioneInj_us, &NumCampioniCorrMinimo,
                       &CicliInTolleranzaMinimo, &MaxCicliNonInTolleranzaMinimo, &TolleranzaCorrezioneMinimo,
                       &StepCorrezioneMinimo, &MassimaCorrezioneMinimo_us, &MassimaCorrezione_us, &MinimaCorrezione_us,
                       &AddTempoInj_usec, &SecondoSettore, &TerzoSettore})
        *v = -12345;
    // -12345 serves as a mark of a variable that was not written. It need not be put back, as the
    // next SetUp loads the fast file again.
    for (double* v : {&AttesaMinimo_ms, &FreqCampioniMinimo_ms, &AttesaMassimo_ms, &FreqCampioniMassimo_ms,
                      &PrimaAttesa_ms, &AttesaCorrInj_ms, &FreqCampioniCorrInj_ms, &AttesaRitornoMinimo_ms,
                      &AttesaCorrMinimo_ms, &FreqCampioniCorrMinimo_ms})
        *v = -12345;
    const EsitoLettura e = CaricaParametriTaratura(QStringLiteral(ROOT_DIR "/lng/ParaTun.txt"), false);
    // Stops here on a refused file, naming the key at fault, since a refused load changes nothing
    // and every check below would then fail as well.
    ASSERT_TRUE(e.ok()) << e.chiave.toStdString();
    for (int32_t v : {TempTaratura, RpmMinimi, NumCampioniMinimo, RpmMassimo, NumCampioniMassimo, NumCampioniCorrInj,
                      CicliInTolleranzaInj, MaxCicliNonInTolleranzaInj, TolleranzaCorrezioneInj, StepCorrezioneInj,
                      MassimaCorrezioneInj_us, NumCampioniCorrMinimo, CicliInTolleranzaMinimo,
                      MaxCicliNonInTolleranzaMinimo, TolleranzaCorrezioneMinimo, StepCorrezioneMinimo,
                      MassimaCorrezioneMinimo_us, MassimaCorrezione_us, MinimaCorrezione_us, AddTempoInj_usec,
                      SecondoSettore, TerzoSettore})
        EXPECT_NE(v, -12345);
    for (double v : {AttesaMinimo_ms, FreqCampioniMinimo_ms, AttesaMassimo_ms, FreqCampioniMassimo_ms, PrimaAttesa_ms,
                     AttesaCorrInj_ms, FreqCampioniCorrInj_ms, AttesaRitornoMinimo_ms, AttesaCorrMinimo_ms,
                     FreqCampioniCorrMinimo_ms})
        EXPECT_NE(v, -12345);
}

// Loading is all or nothing: the first fault is reported with its kind, its key and its line, and
// no value of that file is taken, not even from lines before it.
TEST_F(ParametriTaratura, AFileThatCannotBeUsedIsNamedAndChangesNothing) {
    struct Caso {
        const char* nome;
        QByteArray file;   // empty: no file at all
        EsitoLettura::Problema problema;
        const char* chiave;
        // Lines count from 1, so a fault after one good line is on 2. A 0 means that there is no
        // line to check, as for the missing file.
        int riga;
    };
    // Non-numeric and out of range are told apart by whether a double can hold the number: 1e400
    // cannot be read at all, 1e300 can but exceeds the limit. For integers the rounded value
    // decides: -0.6 becomes -1, below 0, and 2147483647.5 ties to the even 2147483648, one past
    // the 32-bit maximum. A real such as 60000.01 is not rounded and is refused as it stands.
    const std::vector<Caso> casi = {
        {"missing file", QByteArray(), EsitoLettura::FileMancante, "", 0},
        {"a word for a number", "Rpm minimi=500\r\nAttesa minimo ms=abc\r\n", EsitoLettura::ValoreNonNumerico, "Attesa minimo ms", 2},
        {"an empty value", "Rpm minimi=\r\n", EsitoLettura::ValoreNonNumerico, "Rpm minimi", 1},
        {"a known key without =", "Rpm Massimo\r\n", EsitoLettura::ValoreNonNumerico, "Rpm Massimo", 1},
        {"a number too long for a number", "Attesa minimo ms=1e400\r\n", EsitoLettura::ValoreNonNumerico, "Attesa minimo ms", 1},
        // Every value against its key's range, before it is rounded or stored.
        {"a number beyond 32 bits", "Rpm Massimo=9999999999\r\n", EsitoLettura::FuoriIntervallo, "Rpm Massimo", 1},
        {"a negative sample count", "Rpm minimi=500\r\nNum Campioni corr inj=-1\r\n", EsitoLettura::FuoriIntervallo, "Num Campioni corr inj", 2},
        {"another count", "Num Campioni massimo=-3", EsitoLettura::FuoriIntervallo, "Num Campioni massimo", 1},
        {"a pause of two months", "Rpm minimi=500\r\nFreq Campioni minimo ms=5003100610\r\n", EsitoLettura::FuoriIntervallo, "Freq Campioni minimo ms", 2},
        {"a wait past any rounding", "Attesa minimo ms=1e300\r\n", EsitoLettura::FuoriIntervallo, "Attesa minimo ms", 1},
        {"a wait of a negative time", "Attesa corr minimo ms=-1\r\n", EsitoLettura::FuoriIntervallo, "Attesa corr minimo ms", 1},
        {"a pause just past a minute", "Freq Campioni corr inj ms=60000.01\r\n", EsitoLettura::FuoriIntervallo, "Freq Campioni corr inj ms", 1},
        {"too many cycles", "Cicli in tolleranza minimo=1001\r\n", EsitoLettura::FuoriIntervallo, "Cicli in tolleranza minimo", 1},
        {"a tolerance over 100 %", "Tolleranza in correzione inj %=101\r\n", EsitoLettura::FuoriIntervallo, "Tolleranza in correzione inj %", 1},
        {"a step that rounds below 0", "Step di Correzione minimo %=-0.6\r\n", EsitoLettura::FuoriIntervallo, "Step di Correzione minimo %", 1},
        {"a correction block 2 cannot hold", "Massima correzione inj us=16384\r\n", EsitoLettura::FuoriIntervallo, "Massima correzione inj us", 1},
        {"a speed no engine reaches", "Rpm minimi=20000\r\n", EsitoLettura::FuoriIntervallo, "Rpm minimi", 1},
        {"a reducer temperature never reached", "Temp taratura=200\r\n", EsitoLettura::FuoriIntervallo, "Temp taratura", 1},
        {"an unused key that rounds past 32 bits", "AddTempoInj_usec=2147483647.5\r\n", EsitoLettura::FuoriIntervallo, "AddTempoInj_usec", 1},
    };
    for (const Caso& c : casi) {
        SetUp();
        // Takes away the file of the case before, so that the missing-file case holds wherever it
        // stands in the table.
        QFile::remove(dir.filePath(QStringLiteral("ParaTun.txt")));
        const EsitoLettura e = c.file.isEmpty() ? CaricaParametriTaratura(dir.filePath(QStringLiteral("ParaTun.txt")), false)
                                                : Leggi(c.file);
        EXPECT_EQ(e.problema, c.problema) << c.nome;
        EXPECT_EQ(e.chiave, QLatin1String(c.chiave)) << c.nome;
        if (c.riga) {
            EXPECT_EQ(e.riga, c.riga) << c.nome;
        }
        // Several cases begin with a valid speed of 500. Finding 200 afterwards shows that the
        // values are stored only once the whole file has passed.
        EXPECT_EQ(RpmMinimi, 200) << c.nome << ": a line before the fault must not have been taken";
    }
    // The edges of the ranges are allowed: a count of 0 is one sample; an integer half a unit outside
    // rounds into its range (half to even); the other fuel's temperature is not looked at.
    for (const char* file : {"Num Campioni minimo=0", "Freq Campioni corr inj ms=60000", "Attesa minimo ms=600000",
                             "Rpm minimi=0", "Step di Correzione inj %=100.5", "Massima correzione minimo us=16256",
                             "Temp taratura=-40", "Temp taratura cng=999", "AddTempoInj_usec=-2147483648.5"}) {
        // Both ties here fall inwards: 100.5 rounds to 100, and -2147483648.5 to -2147483648, the
        // smallest 32-bit integer. The CNG temperature of 999 passes because these loads are for
        // LPG.
        SetUp();
        EXPECT_TRUE(Leggi(file).ok()) << file;
    }
    // Reads what the last file of the list left behind, so the AddTempoInj_usec entry has to stay
    // last.
    EXPECT_EQ(AddTempoInj_usec, std::numeric_limits<int32_t>::min());
}

TEST_F(ParametriTaratura, TheMessageOfAValueOutOfRangeGetsTheLineAndTheRange) {
    const EsitoLettura e = Leggi("Rpm minimi=500\r\nFreq Campioni minimo ms=5003100610\r\n");
    ASSERT_EQ(e.problema, EsitoLettura::FuoriIntervallo);
    // The value is kept as the text in the file, so a message can quote it as the user typed it;
    // the range comes with it in the key's own unit, here 0 to 60000 ms.
    EXPECT_EQ(e.valore, QStringLiteral("5003100610"));
    EXPECT_DOUBLE_EQ(e.minimo, 0);
    EXPECT_DOUBLE_EQ(e.massimo, 60000);
}

TEST_F(ParametriTaratura, AFileCutShortNamesTheKeysTheRunNeedsAndOnlyThose) {
    const QString path = dir.filePath(QStringLiteral("ParaTun.txt"));
    // Replaces the file at each call. It closes when f goes out of scope, so the contents are on
    // disk before ChiaviMancanti reads them.
    auto scrivi = [&](const QByteArray& contenuto) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    };
    // The fast file whole: nothing missing.
    QFile intero(DatiTest("ParaTun_fast.txt"));
    ASSERT_TRUE(intero.open(QIODevice::ReadOnly));
    // Splitting at the line feed leaves a carriage return on its line, so joining with line feeds
    // gives back the same bytes, and the first ten lines can be cut off without changing them.
    const QList<QByteArray> righe = intero.readAll().split('\n');
    scrivi(righe.join('\n'));
    EXPECT_TRUE(ChiaviMancanti(path, false).isEmpty());

    // Cut after its first ten lines: the keys a phase reads are named in the file's order; the
    // temperatures and the minimum speed (every start sets them) and the five unused keys are not.
    scrivi(righe.mid(0, 10).join('\n'));
    // These are 18 of the 25 keys checked, so the first ten lines supply the other seven. The
    // misspelt correzine is meant: the names must match the file's keys letter for letter.
    const QStringList attese = {"Prima attesa ms", "Attesa corr inj ms", "Num Campioni corr inj",
                                "Freq Campioni corr inj ms", "Cicli in tolleranza inj", "Max cicli non in tolleranza inj",
                                "Tolleranza in correzione inj %", "Step di Correzione inj %", "Massima correzione inj us",
                                "Attesa ritorno minimo ms", "Attesa corr minimo ms", "Num Campioni corr minimo",
                                "Freq Campioni corr minimo ms", "Cicli in tolleranza minimo",
                                "Max cicli non in tolleranza minimo", "Tolleranza in correzine minimo %",
                                "Step di Correzione minimo %", "Massima correzione minimo us"};
    EXPECT_EQ(ChiaviMancanti(path, false), attese);
    // The fuel makes no difference, because neither temperature key is ever reported.
    EXPECT_EQ(ChiaviMancanti(path, true), attese);
    scrivi("Temp taratura=40\r\n");
    // Of the 32 parameters the temperature and the minimum speed are set by every start and five
    // are unused, which leaves 25. The one line in this file is a temperature, so all 25 are
    // missing.
    EXPECT_EQ(ChiaviMancanti(path, false).size(), 25);

    // A file the run refuses, or none at all: the run names that itself.
    scrivi("Rpm minimi=500\r\nAttesa minimo ms=abc\r\n");
    // Empty here does not mean complete. It keeps the question about missing keys from being asked
    // about a file that the load will refuse anyway, with its own message.
    EXPECT_TRUE(ChiaviMancanti(path, false).isEmpty());
    QFile::remove(path);
    EXPECT_TRUE(ChiaviMancanti(path, false).isEmpty());
}

}  // namespace
