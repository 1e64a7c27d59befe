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

// What a box may hold while the installer types, and the whole number Enter reads from it, as the
// installer's language writes numbers: Italian groups digits with "." and English with ",".
TEST(AboutLogic, BoxNumbersAsTheInstallersLanguageWritesThem) {
    struct Case {
        const char* decimale;
        const char* testo;
        bool digitabile;
        std::optional<int64_t> intero;
    };
    const Case cases[] = {
        {",", "12", true, 12},
        {",", " -7 ", true, -7},
        {",", "+7", true, 7},
        {",", "1.234", true, 1234},
        {",", "1.234.567", true, 1234567},
        {",", "1.234.5", true, std::nullopt},     // on its way to a longer number while typed
        {",", "12.34", true, std::nullopt},       // a group of two digits
        {",", "1.2345", true, std::nullopt},
        {",", ".123", true, std::nullopt},
        {",", "1,5", true, std::nullopt},          // a decimal part
        {",", "1,234", true, std::nullopt},
        {".", "1,234", true, 1234},
        {".", "1.234", true, std::nullopt},
        {".", "2147483648", true, 2147483648},     // a whole number; whether the field takes it is the range's
        {".", "1234567890123456789", true, std::nullopt},
        {".", "", false, std::nullopt},
        {".", "-", true, std::nullopt},            // a negative number begun, over a selection or in an empty box
        {".", " - ", true, std::nullopt},
        {".", "+", false, std::nullopt},
        {".", "--", false, std::nullopt},
        {".", "a", false, std::nullopt},
        {".", "1-", false, std::nullopt},
        {".", "1e12", false, std::nullopt},
    };
    for (const Case& c : cases) {
        ModMain::SeparatoreDecimale = QString::fromLatin1(c.decimale);
        EXPECT_EQ(TestoDigitabile(QString::fromLatin1(c.testo)), c.digitabile) << c.decimale << " " << c.testo;
        EXPECT_EQ(LeggiIntero(QString::fromLatin1(c.testo)), c.intero) << c.decimale << " " << c.testo;
    }
    ModMain::SeparatoreDecimale = QStringLiteral(".");
}

// Block 5 as the message definitions lay it out, read from a reply whose cylinder byte is 2.
Blocco Blocco5(const ByteString& dati) {
    Blocco b5;
    b5.Id = 5;
    b5.Tipi = {"UW", "UW", "UB", "UB", "UW", "UW", "UB", "UB"};
    b5.Posizioni = {6, 8, 10, 11, 12, 14, 16, 17};
    b5.Fattori.assign(8, 1);
    b5.Val.assign(8, 0);
    b5.Risposta = ModBlck::CreaTrama(0x42, 0x01, 0x2B, ByteString(1, '\0') + dati);
    return b5;
}
const ByteString DatiUnita("\x4D\x00\x2A\x00\x03\x09\x11\x00\x00\x00\x02\x25", 12);

TEST(AboutLogic, EnterWritesAWholeNumberTheFieldCarriesAndOnlyWhenItChangesTheField) {
    Blocco b5 = Blocco5(DatiUnita);
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(b5.Risposta, b5));
    ASSERT_EQ(b5.Val[6], 8) << "the cylinder byte 2 is read as 8";
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    using E = Conferma::Esito;
    struct Case {
        int campo;
        const char* testo;
        E esito;
        int64_t minimo, massimo;
    };
    const Case cases[] = {
        {2, "300", E::Rifiutato, 0, 255},       {1, "70000", E::Rifiutato, 0, 65535}, {3, "-1", E::Rifiutato, 0, 255},
        {2, "1.5", E::Rifiutato, 0, 255},       {2, "12", E::Scrivi, 0, 255},         {2, "3", E::Invariato, 0, 255},
        {6, "8", E::Invariato, 0, 255},         {6, "6", E::Scrivi, 0, 255},          {1, "65535", E::Scrivi, 0, 65535},
    };
    for (const Case& c : cases) {
        const Conferma r = ValutaConferma(b5, c.campo, QString::fromLatin1(c.testo));
        EXPECT_EQ(r.esito, c.esito) << c.campo << " " << c.testo;
        EXPECT_EQ(r.intervallo.minimo, c.minimo) << c.testo;
        EXPECT_EQ(r.intervallo.massimo, c.massimo) << c.testo;
    }
}

TEST(AboutLogic, TheWriteFrameChangesTheEditedFieldAndKeepsTheUnitsOwnBytes) {
    Blocco b5 = Blocco5(DatiUnita);
    ASSERT_TRUE(ModBlck::DecodificaMessaggio(b5.Risposta, b5));
    const Blocco prima = b5;
    const auto trama = TramaScritturaBlocco5(b5, 2, 12);
    ASSERT_TRUE(trama);
    EXPECT_EQ(b5.Val, prima.Val);   // the table's block is not changed
    ByteString attesi = DatiUnita;
    attesi[4] = 12;
    EXPECT_EQ(*trama, ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, attesi)) << "the cylinder byte stays 2";
    EXPECT_EQ(static_cast<uint8_t>((*trama)[3]), 0x2C) << "the command follows the address and length bytes";

    // Without the unit's reply there are no bytes of its own to keep: nothing is written.
    b5.Risposta.clear();
    EXPECT_FALSE(TramaScritturaBlocco5(b5, 2, 12));
}

}  // namespace
