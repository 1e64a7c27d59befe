// The settings an autotuning run saves before it changes the unit: their file read back as written,
// a damaged file refused with the line at fault, and a restore that counts only what the unit holds
// when read back.
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include <functional>
#include <vector>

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

    static QByteArray Contenuto() {
        QFile f(TaraturaSospesa::Path());
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        return f.readAll();
    }
    static void Sostituisci(const QByteArray& contenuto) {
        QFile f(TaraturaSospesa::Path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(contenuto);
    }

    QTemporaryDir radice;
};

TEST_F(SalvataggioTaratura, TheFileGivesBackWhatWasSavedWithOrWithoutTheMap) {
    EXPECT_FALSE(TaraturaSospesa::Leggi().esiste);
    for (const bool conMappa : {false, true}) {
        SCOPED_TRACE(conMappa ? "with the map" : "without the map");
        const Salvataggio s = Esempio(conMappa);
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
        const TaraturaSospesa::Lettura l = TaraturaSospesa::Leggi();
        ASSERT_TRUE(l.esiste);
        ASSERT_TRUE(l.salvataggio) << l.problema.toStdString();
        EXPECT_EQ(l.salvataggio->centralina, s.centralina);
        EXPECT_EQ(l.salvataggio->quando, s.quando);
        EXPECT_EQ(l.salvataggio->blocco2.Val, s.blocco2.Val);
        EXPECT_EQ(l.salvataggio->blocco3.Val, s.blocco3.Val);
        // The blocks come back ready to be written: with their layout and read request.
        EXPECT_EQ(l.salvataggio->blocco3.Richiesta, ModBlck::Blocchi[BloccoConfigurazione].Richiesta);
        EXPECT_EQ(l.salvataggio->obd, s.obd);
        ASSERT_EQ(l.salvataggio->mappa.has_value(), conMappa);
        if (conMappa) {
            EXPECT_EQ(l.salvataggio->mappa->mappa, s.mappa->mappa);
            EXPECT_EQ(l.salvataggio->mappa->parametri, s.mappa->parametri);
        }
    }
    TaraturaSospesa::Cancella();
    EXPECT_FALSE(TaraturaSospesa::Leggi().esiste);
}

TEST_F(SalvataggioTaratura, ADamagedFileIsRefusedNamingTheLineAtFault) {
    struct Caso {
        const char* nome;
        std::function<QByteArray(QByteArray)> danneggia;
        const char* riga;
    };
    auto senza = [](const char* chiave) {
        return [chiave](QByteArray f) {
            QByteArray fuori;
            for (const QByteArray& r : f.split('\n'))
                if (!r.startsWith(chiave) && !r.isEmpty()) fuori += r + '\n';
            return fuori;
        };
    };
    auto cambia = [](const char* da, const char* a) { return [da, a](QByteArray f) { return f.replace(da, a); }; };
    const std::vector<Caso> casi = {
        // Without them the settings could go into any unit.
        {"no production data", senza("Produzione="), "Produzione"},
        {"a value of block 2 missing", [](QByteArray f) { return f.replace("Blocco2=1,0,", "Blocco2=0,"); }, "Blocco2"},
        {"a word among block 3's values", cambia("Blocco3=1,2,", "Blocco3=1,two,"), "Blocco3"},
        {"the OBD map cut short", [](QByteArray f) { return f.replace("MappaObd=00", "MappaObd="); }, "MappaObd"},
        {"a map byte that is no hex", [](QByteArray f) { return f.replace("MappaCorrezione=0A", "MappaCorrezione=0G"); },
         "MappaCorrezione"},
        {"the map without its parameters", senza("ParametriMappa="), "ParametriMappa"},
    };
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(Esempio(true), errore));
    const QByteArray integro = Contenuto();
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        const QByteArray danneggiato = c.danneggia(integro);
        ASSERT_NE(danneggiato, integro);
        Sostituisci(danneggiato);
        const TaraturaSospesa::Lettura l = TaraturaSospesa::Leggi();
        EXPECT_TRUE(l.esiste);
        EXPECT_FALSE(l.salvataggio);
        EXPECT_TRUE(l.problema.contains(QLatin1String(c.riga))) << l.problema.toStdString();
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

TEST_F(SalvataggioTaratura, AUnitRunningOnGasIsSwitchedToPetrolBeforeItsSettingsChange) {
    // Block 2 as the unit holds it: gas selected (element 0) and in use (element 1).
    ByteString b2 = link->blockData(BloccoStato);
    ASSERT_GE(b2.size(), 2u);
    b2[0] = 3;
    b2[1] = 3;
    link->setBlockData(BloccoStato, b2);
    const Salvataggio s = Esempio(false);
    std::vector<ByteString> scritture;
    link->afterFrame = [&](const ByteString& frame) {
        if (frame.size() > 4 && (uint8_t(frame[3]) == EcuScriviBlocco2 || uint8_t(frame[3]) == EcuScriviBlocco3))
            scritture.push_back(frame);
    };
    EXPECT_TRUE(TaraturaSospesa::Ripristina(s).riuscito());
    ASSERT_EQ(scritture.size(), 3u);
    // First petrol selected on the unit's own block 2, then block 3 and block 2 as saved.
    EXPECT_EQ(uint8_t(scritture[0][3]), EcuScriviBlocco2);
    EXPECT_EQ(uint8_t(scritture[0][4]), 0) << "petrol selected";
    EXPECT_EQ(uint8_t(scritture[0][5]), 3) << "the rest of the unit's block as it was";
    EXPECT_EQ(uint8_t(scritture[1][3]), EcuScriviBlocco3);
    EXPECT_EQ(uint8_t(scritture[2][3]), EcuScriviBlocco2);
    EXPECT_EQ(uint8_t(scritture[2][4]), uint8_t(s.blocco2.Val[0]));
}

}  // namespace
