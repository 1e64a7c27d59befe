// The autotuning parameter file: exact keys, the fuel's temperature key, values and their rounding,
// keys missing from the file, the coded form, and the files that stop a run before it starts.
#include "pages/autotuning/ModTaratura.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace ModTaratura;

QString DatiTest(const char* nome) { return QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/") + QLatin1String(nome); }

class ParametriTaratura : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        // A run before this one read every key.
        ASSERT_TRUE(CaricaParametriTaratura(DatiTest("ParaTun_fast.txt"), false).ok());
        ImpostaPredefiniti();
    }
    EsitoLettura Leggi(const QByteArray& contenuto, bool cng = false) {
        const QString path = dir.filePath(QStringLiteral("ParaTun.txt"));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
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
        std::function<double()> variabile;
        double atteso;
    };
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
        SetUp();
        const EsitoLettura e = Leggi(c.file, c.cng);
        EXPECT_TRUE(e.ok()) << c.nome;
        EXPECT_DOUBLE_EQ(c.variabile(), c.atteso) << c.nome;
    }
}

TEST_F(ParametriTaratura, KeysMissingFromTheFileKeepTheirValuesAndEveryStartResetsTwo) {
    RpmMinimi = 999;
    TempTaratura = 7;
    ImpostaPredefiniti();
    EXPECT_EQ(RpmMinimi, 200);
    EXPECT_EQ(TempTaratura, 50);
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
    ASSERT_TRUE(Leggi("Attesa minimo ms=1,5\r\nFreq Campioni minimo ms=2.5\r\n").ok());
    EXPECT_DOUBLE_EQ(AttesaMinimo_ms, 1.5);
    EXPECT_DOUBLE_EQ(FreqCampioniMinimo_ms, 2.5);
}

TEST_F(ParametriTaratura, TheCodedCopyReadsLikeThePlainFile) {
    RpmMinimi = 0;
    NumCampioniCorrInj = 0;
    AttesaRitornoMinimo_ms = 0;
    ASSERT_TRUE(CaricaParametriTaratura(DatiTest("ParaTun_coded.txt"), false).ok());
    EXPECT_EQ(RpmMinimi, 400);
    EXPECT_EQ(NumCampioniCorrInj, 4);
    EXPECT_DOUBLE_EQ(AttesaRitornoMinimo_ms, 3000);
    EXPECT_EQ(TempTaratura, 50);
    ASSERT_TRUE(CaricaParametriTaratura(DatiTest("ParaTun_coded.txt"), true).ok());
    EXPECT_EQ(TempTaratura, 30);
}

TEST_F(ParametriTaratura, TheShippedFileSetsEveryKey) {
    // Every variable away from what the file gives, then the shipped file read.
    for (int32_t* v : {&TempTaratura, &RpmMinimi, &NumCampioniMinimo, &RpmMassimo, &NumCampioniMassimo,
                       &NumCampioniCorrInj, &CicliInTolleranzaInj, &MaxCicliNonInTolleranzaInj,
                       &TolleranzaCorrezioneInj, &StepCorrezioneInj, &MassimaCorrezioneInj_us, &NumCampioniCorrMinimo,
                       &CicliInTolleranzaMinimo, &MaxCicliNonInTolleranzaMinimo, &TolleranzaCorrezioneMinimo,
                       &StepCorrezioneMinimo, &MassimaCorrezioneMinimo_us, &MassimaCorrezione_us, &MinimaCorrezione_us,
                       &AddTempoInj_usec, &SecondoSettore, &TerzoSettore})
        *v = -12345;
    for (double* v : {&AttesaMinimo_ms, &FreqCampioniMinimo_ms, &AttesaMassimo_ms, &FreqCampioniMassimo_ms,
                      &PrimaAttesa_ms, &AttesaCorrInj_ms, &FreqCampioniCorrInj_ms, &AttesaRitornoMinimo_ms,
                      &AttesaCorrMinimo_ms, &FreqCampioniCorrMinimo_ms})
        *v = -12345;
    // The counts must not stay negative for the check; the file sets them.
    const EsitoLettura e = CaricaParametriTaratura(QStringLiteral(ROOT_DIR "/lng/ParaTun.txt"), false);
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

TEST_F(ParametriTaratura, AFileThatCannotBeUsedIsNamedAndChangesNothing) {
    struct Caso {
        const char* nome;
        QByteArray file;   // empty: no file at all
        EsitoLettura::Problema problema;
        const char* chiave;
        int riga;
    };
    const std::vector<Caso> casi = {
        {"missing file", QByteArray(), EsitoLettura::FileMancante, "", 0},
        {"a word for a number", "Rpm minimi=500\r\nAttesa minimo ms=abc\r\n", EsitoLettura::ValoreNonNumerico, "Attesa minimo ms", 2},
        {"an empty value", "Rpm minimi=\r\n", EsitoLettura::ValoreNonNumerico, "Rpm minimi", 1},
        {"a known key without =", "Rpm Massimo\r\n", EsitoLettura::ValoreNonNumerico, "Rpm Massimo", 1},
        {"a number beyond 32 bits", "Rpm Massimo=9999999999\r\n", EsitoLettura::ValoreNonNumerico, "Rpm Massimo", 1},
        {"a negative sample count", "Rpm minimi=500\r\nNum Campioni corr inj=-1\r\n", EsitoLettura::ConteggioNegativo, "Num Campioni corr inj", 0},
        {"another count", "Num Campioni massimo=-3", EsitoLettura::ConteggioNegativo, "Num Campioni massimo", 0},
    };
    for (const Caso& c : casi) {
        SetUp();
        QFile::remove(dir.filePath(QStringLiteral("ParaTun.txt")));
        const EsitoLettura e = c.file.isEmpty() ? CaricaParametriTaratura(dir.filePath(QStringLiteral("ParaTun.txt")), false)
                                                : Leggi(c.file);
        EXPECT_EQ(e.problema, c.problema) << c.nome;
        EXPECT_EQ(e.chiave, QLatin1String(c.chiave)) << c.nome;
        if (c.riga) {
            EXPECT_EQ(e.riga, c.riga) << c.nome;
        }
        EXPECT_EQ(RpmMinimi, 200) << c.nome << ": a line before the fault must not have been taken";
    }
    // A count of 0 is one sample: allowed.
    EXPECT_TRUE(Leggi("Num Campioni minimo=0").ok());
}

}  // namespace
