// The unit-information report's placeholders and the production-data panel's numbers and frame.
#include "pages/diagnostics/AboutLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace diagnostics;

namespace {

// A report held as plain text, replaced in place.
struct Report {
    QString testo;
    DocumentoReport doc() {
        return {[this](const QString& t, int da) { return da < 0 ? -1 : static_cast<int>(testo.indexOf(t, da)); },
                [this](int inizio, int n, const QString& t) { testo.replace(inizio, n, t); }};
    }
};

std::array<std::optional<QString>, 11> Valori() {
    std::array<std::optional<QString>, 11> v;
    for (int i = 0; i < 11; ++i) v[i] = QStringLiteral("v%1").arg(i + 1);
    return v;
}

// Entries: 0..2 filler, 3 the marker, 4..17 the fourteen texts, 18 a last entry.
QStringList Voci(int marker = 3, int totale = 19) {
    QStringList v;
    for (int i = 0; i < totale; ++i) v << QStringLiteral("e%1").arg(i);
    if (marker >= 0) v[marker] = QStringLiteral("[ABOUT]");
    return v;
}

TEST(AboutLogic, HardwareConfigurationBitByBit) {
    const std::pair<int32_t, const char*> cases[] = {
        {5, "0 0 0 0 0 1 0 1 "}, {0, "0 0 0 0 0 0 0 0 "}, {255, "1 1 1 1 1 1 1 1 "}, {128, "1 0 0 0 0 0 0 0 "},
        {300, "300"}, {-1, "-1"},
    };
    for (const auto& [v, atteso] : cases) EXPECT_EQ(BitConfigurazione(v), QString::fromLatin1(atteso)) << v;
}

TEST(AboutLogic, PlaceholderValues) {
    const auto v = ValoriSegnaposto({-12, 0, 7, 2009, 3, 1, 8, 5}, ByteString(), ByteString());
    EXPECT_EQ(*v[0], "-12");
    EXPECT_EQ(*v[1], "0");
    EXPECT_EQ(*v[6], "8");
    EXPECT_EQ(*v[7], "0 0 0 0 0 1 0 1 ");
    EXPECT_EQ(*v[8], "1.03.68 - 12/01/2009") << "the version alone, without the caption's separator";
    // A short block leaves its missing placeholders in the report.
    const auto corto = ValoriSegnaposto({4, 5}, ByteString(), ByteString());
    EXPECT_EQ(*corto[1], "5");
    EXPECT_FALSE(corto[2].has_value());
    EXPECT_FALSE(corto[7].has_value());
}

TEST(AboutLogic, ReportFilling) {
    struct Case {
        const char* nome;
        const char* modello;
        QStringList voci;
        int marker;
        const char* atteso;
    };
    const QStringList voci = Voci();
    const Case cases[] = {
        {"every placeholder", "l01 X01 X02 X03 X04 X05 X06 X07 X08 X09 X10 X11 l02 l14", voci, 3,
         "e4 v1 v2 v3 v4 v5 v6 v7 v8 v9 v10 v11 e5 e17"},
        {"l texts before, between and after", "l01 X01 l02 X02 l03", voci, 3, "e4 v1 e5 v2 e6"},
        {"a missing X placeholder does not hide the next", "X01 X03 X04", voci, 3, "v1 v3 v4"},
        {"an X placeholder before an earlier one stays", "X02 X01", voci, 3, "X02 v1"},
        {"a missing l placeholder still advances the entry", "l01 l03", voci, 3, "e4 e6"},
        {"marker missing", "l01 X01", Voci(-1), -1, "l01 v1"},
        {"marker last", "l01 X01", Voci(18), 18, "l01 v1"},
        {"marker second to last", "l01 X01", Voci(17), 17, "l01 v1"},
        {"marker third to last", "l01 X01", Voci(16), 16, "e17 v1"},
    };
    for (const Case& c : cases) {
        Report r{QString::fromLatin1(c.modello)};
        CompilaReport(r.doc(), Valori(), c.voci, c.marker);
        EXPECT_EQ(r.testo, QString::fromLatin1(c.atteso)) << c.nome;
    }
}

TEST(AboutLogic, BoxNumbers) {
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    struct Case {
        const char* testo;
        bool numerico;
        std::optional<int32_t> intero;
    };
    const Case cases[] = {
        {"12", true, 12},          {" -7 ", true, -7},       {"2,5", true, 2},          {"3,5", true, 4},
        {"", false, std::nullopt}, {"a", false, std::nullopt}, {"1-", false, std::nullopt},
        {"2147483647", true, 2147483647}, {"2147483648", true, std::nullopt}, {"1e12", true, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TestoNumerico(QString::fromLatin1(c.testo)), c.numerico) << c.testo;
        EXPECT_EQ(TestoInIntero(QString::fromLatin1(c.testo)), c.intero) << c.testo;
    }
}

TEST(AboutLogic, TheWriteFrameCarriesTheEditedElementOnly) {
    Blocco b5;
    b5.Tipi.assign(8, QStringLiteral("UB"));
    b5.Posizioni = {0, 1, 2, 3, 4, 5, 6, 7};
    b5.Fattori.assign(8, 1);
    b5.Val = {1, 2, 3, 4, 5, 6, 4, 9};
    const Blocco prima = b5;
    const ByteString trama = TramaScritturaBlocco5(b5, 3, 77);
    EXPECT_EQ(b5.Val, prima.Val);   // the table's block is not changed

    Blocco atteso = b5;
    atteso.Val[3] = 77;
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, atteso);
    EXPECT_EQ(trama, ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, dati));
    EXPECT_NE(trama, TramaScritturaBlocco5(b5, 3, 4));
    EXPECT_EQ(static_cast<uint8_t>(trama[3]), 0x2C) << "the command follows the address and length bytes";
}

}  // namespace
