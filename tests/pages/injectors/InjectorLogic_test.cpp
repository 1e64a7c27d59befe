// The injector and petrol-contribution rules apart from the windows: offsets, modes, commands,
// list matching and the rpm window.
#include "pages/injectors/InjectorLogic.h"
#include "startup/ModMain.h"
#include <gtest/gtest.h>

using namespace injectors;

namespace {

class InjectorLogic : public ::testing::Test {
protected:
    void SetUp() override { ModMain::SeparatoreDecimale = QStringLiteral("."); }
};

TEST_F(InjectorLogic, OffsetsGiveBarPositionsRoundedToEvenAndMillisecondLabels) {
    struct Case {
        int32_t us;
        int64_t barra;
        const char* testo;
    };
    const Case cases[] = {
        {64, 1, "0.06"},   {96, 2, "0.1"},     {160, 2, "0.16"},  {3840, 60, "3.84"},
        {-3200, -50, "-3.2"}, {0, 0, "0"},     {-96, -2, "-0.1"}, {5, 0, "0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PosizioneBarra(c.us), c.barra) << c.us;
        EXPECT_EQ(TestoOffset(c.us), QString::fromLatin1(c.testo)) << c.us;
    }
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    EXPECT_EQ(TestoOffset(-3200), QStringLiteral("-3,2"));
}

TEST_F(InjectorLogic, BarPositionsWriteSixtyFourMicrosecondSteps) {
    EXPECT_EQ(OffsetDaBarra(-5), -320);
    EXPECT_EQ(OffsetDaBarra(50), 3200);
    EXPECT_EQ(OffsetDaBarra(-50), -3200);
}

TEST_F(InjectorLogic, ModeItemsAndStoredModesMatchBothWays) {
    const std::pair<int32_t, int> cases[] = {{3, 0}, {4, 1}, {0, 2}, {1, 0}, {2, 0}, {-1, 0}};
    for (const auto& [modo, voce] : cases) EXPECT_EQ(VoceDelModo(modo), voce) << modo;
    EXPECT_EQ(ModoDellaVoce(0), 3);
    EXPECT_EQ(ModoDellaVoce(1), 4);
    EXPECT_EQ(ModoDellaVoce(2), 0);
}

// What a mode choice leads to in each state of the unit, as its injector sequence would carry it out: a
// choice the sequence would not write is refused at once with its reason.
TEST_F(InjectorLogic, InjectorCommandsFollowWhatTheUnitsSequenceCanDo) {
    using E = EsitoComandoIniettore;
    struct Case {
        int iniettore, voce;
        int32_t stato, carburante;
        bool chiave;
        E::Tipo tipo;
        int16_t modo;
    };
    const Case cases[] = {
        {2, 0, 3, 0, true, E::Comando, 3},       // mode 3 again: posted all the same
        {2, 0, 0, 0, true, E::Comando, 3},       // from off on petrol: made ready for gas
        {2, 0, 1, 0, true, E::Comando, 3},
        {2, 0, 4, 3, true, E::Comando, 3},       // from gas to petrol on gas
        {2, 0, 4, 0, true, E::RifiutoBenzinaSoloSuGas, 0},   // on petrol the unit keeps it on gas
        {2, 0, 4, 0, false, E::RifiutoBenzinaSoloSuGas, 0},  // key off: the petrol branch too
        {2, 0, 3, 1, true, E::RifiutoInCommutazione, 0},     // changing over: nothing would be done
        {2, 0, 3, 1, false, E::Comando, 3},                  // key off: the petrol branch
        {1, 1, 3, 3, true, E::Comando, 4},       // mode 4 on gas
        {1, 1, 1, 3, true, E::Comando, 4},
        {1, 1, 3, 0, true, E::RifiutoNonGas, 0}, // mode 4 on petrol
        {1, 1, 3, 1, true, E::RifiutoNonGas, 0}, // still changing over
        {1, 1, 4, 0, true, E::Niente, 0},        // already in mode 4: nothing, not even a refusal
        {2, 2, 3, 0, true, E::Comando, 0},       // injector 3 off
        {2, 2, 1, 0, true, E::Comando, 0},       // on petrol any state goes off
        {2, 2, 4, 3, true, E::Comando, 0},       // on gas from a running mode
        {2, 2, 1, 3, true, E::RifiutoSpegniInServizio, 0},   // on gas, not yet in service
        {2, 2, 2, 3, true, E::RifiutoSpegniInServizio, 0},
        {2, 2, 3, 2, true, E::RifiutoInCommutazione, 0},
        {2, 2, 0, 3, true, E::Niente, 0},        // already off
        {0, 2, 3, 3, true, E::RifiutoSpegniPrimo, 0},
        {0, 2, 0, 3, true, E::RifiutoSpegniPrimo, 0},
        {3, -1, 3, 3, true, E::Niente, 0},       // no item picked
    };
    for (const Case& c : cases) {
        const E e = DecidiComando(c.iniettore, c.voce, c.stato, c.carburante, c.chiave);
        EXPECT_EQ(e.tipo, c.tipo) << c.iniettore << " item " << c.voce << " mode " << c.stato << " fuel " << c.carburante;
        if (c.tipo == E::Comando) { EXPECT_EQ(e.modo, c.modo) << c.iniettore << " item " << c.voce; }
    }
}

// A scale-file piece of the minimum-time list stores 8 us less than itself: the list shows what it stores.
// A stored value no item writes shows none.
TEST_F(InjectorLogic, StoredNumbersSelectTheItemThatWritesThem) {
    const QStringList minimi = VociMinimo({"1508", "1808", "abc", "2008"});
    EXPECT_EQ(minimi, (QStringList{"1500", "1800", "abc", "2000"}));
    EXPECT_EQ(VociMinimo({"2008.5"}), QStringList{"2000"});   // rounded half to even
    const QStringList isteresi = {"100", "200", "300"};
    struct Case {
        const QStringList* voci;
        int elemento;
        std::optional<int32_t> (*scrive)(const QString&);
        int32_t tenuto;
        int voce;
    };
    const Case cases[] = {
        {&minimi, el::TempoInjMinimo, InteroDellaVoce, 1500, 0},
        {&minimi, el::TempoInjMinimo, InteroDellaVoce, 1800, 1},
        {&minimi, el::TempoInjMinimo, InteroDellaVoce, 2000, 3},   // past an item that is not a number
        {&minimi, el::TempoInjMinimo, InteroDellaVoce, 1508, -1},  // the scale file's piece is not what is stored
        {&minimi, el::TempoInjMinimo, InteroDellaVoce, 1700, -1},  // between two items
        {&isteresi, el::IsteresiGiriDecelerazione, InteroDellaVoce, 200, 1},
        {&isteresi, el::IsteresiGiriDecelerazione, InteroDellaVoce, 250, -1},
        {&isteresi, el::IsteresiGiriDecelerazione, InteroDellaVoce, 50, -1},
        {&isteresi, el::IsteresiGiriDecelerazione, InteroDellaVoce, 900, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(VoceTenuta(*c.voci, c.elemento, c.tenuto, c.scrive), c.voce) << c.elemento << " " << c.tenuto;
    EXPECT_EQ(VoceTenuta({}, el::TempoInjMinimo, 0, InteroDellaVoce), -1);
}

TEST_F(InjectorLogic, ItemTextsAreReadWithTheUsersSeparator) {
    EXPECT_EQ(NumeroVoce(QStringLiteral("2.5")), 2.5);
    EXPECT_FALSE(NumeroVoce(QStringLiteral("")));
    EXPECT_FALSE(NumeroVoce(QStringLiteral("x1")));
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    EXPECT_EQ(NumeroVoce(QStringLiteral("2,5")), 2.5);
    EXPECT_FALSE(NumeroVoce(QStringLiteral("2.5")));
}

TEST_F(InjectorLogic, ScaleLinesSplitWithoutTrimmingAndKeepEmptyPieces) {
    EXPECT_EQ(VociDaRiga(QStringLiteral("8|10|12")), (QStringList{"8", "10", "12"}));
    EXPECT_EQ(VociDaRiga(QStringLiteral(" a||b")), (QStringList{" a", "", "b"}));
    EXPECT_TRUE(VociDaRiga(QString()).isEmpty());
}

TEST_F(InjectorLogic, ParameterListsMatchTheirBytesByScale) {
    using S = ScalaParametro;
    struct Case {
        QStringList voci;
        uint8_t byte;
        S scala;
        int voce;
    };
    const Case cases[] = {
        {{"2500", "3000", "3500"}, 30, S::Giri100, 1},
        {{"2500", "3050", "3500"}, 30, S::Giri100, 1},    // 3050 stores 30, as its handler truncates it
        {{"2500", "3050", "3000"}, 30, S::Giri100, 1},    // two items store 30: the first
        {{"600", "800", "1000"}, 16, S::Giri50, 1},
        {{"2.5", "2.56", "2.6"}, 10, S::Millisecondi256, 1},   // 2.5 truncates to 9
        {{"2.56", "2.6"}, 10, S::Millisecondi256, 0},          // both truncate to 10: the first wins
        {{"x", "3000"}, 30, S::Giri100, 1},
        {{}, 0, S::Giri50, -1},
    };
    for (const Case& c : cases) EXPECT_EQ(VoceDelByte(c.voci, c.byte, c.scala), c.voce) << c.voci.join('|').toStdString();
}

TEST_F(InjectorLogic, PickedItemsGiveTheirBytesOrNothingOutsideTheByte) {
    using S = ScalaParametro;
    struct Case {
        const char* testo;
        S scala;
        std::optional<uint8_t> byte;
    };
    const Case cases[] = {
        {"3050", S::Giri100, 30},  {"800", S::Giri50, 16},     {"2.56", S::Millisecondi256, 10},
        {"25600", S::Giri100, std::nullopt}, {"12800", S::Giri50, std::nullopt},
        {"65.536", S::Millisecondi256, std::nullopt}, {"-100", S::Giri100, std::nullopt},
        {"abc", S::Giri50, std::nullopt}, {"25599", S::Giri100, 255},
    };
    for (const Case& c : cases) EXPECT_EQ(ByteDellaVoce(QString::fromLatin1(c.testo), c.scala), c.byte) << c.testo;
}

TEST_F(InjectorLogic, TimeItemsAreShownInMilliseconds) {
    EXPECT_EQ(VoceMillisecondi(QStringLiteral("2500")), QStringLiteral("2.5"));
    EXPECT_EQ(VoceMillisecondi(QStringLiteral("2560")), QStringLiteral("2.56"));
    EXPECT_FALSE(VoceMillisecondi(QStringLiteral("n/a")));
}

// The window's order is kept against what the unit holds at the other end, whatever the lists show:
// an end the unit holds that no item writes (2700) still counts.
TEST_F(InjectorLogic, TheRpmWindowKeepsItsStartBelowTheEndTheUnitHolds) {
    const QStringList voci = {"2000", "2500", "3000", "abc", "3500", "4000"};
    struct Case {
        bool regolaInizio;
        int scelta;
        uint8_t altro;   // the other end as the unit holds it, rpm / 100
        int indice;
        bool scrivi;
    };
    const Case cases[] = {
        {true, 1, 30, 1, true},     // start below the end: written as picked
        {true, 2, 30, 1, true},     // start at the end: the highest item below it
        {true, 5, 27, 1, true},     // an end no item shows
        {true, 2, 20, -1, false},   // no item below the end: nothing written
        {true, 2, 0, -1, false},    // the unit holds no end
        {false, 4, 27, 4, true},    // end above the start
        {false, 0, 27, 2, true},    // the lowest item above a start no item shows
        {false, 2, 30, 4, true},    // end at the start: the item above, past one that is no number
        {false, 1, 40, -1, false},  // no item above the start
    };
    for (const Case& c : cases) {
        const SceltaFinestra s = c.regolaInizio ? RegolaInizio(voci, c.scelta, c.altro) : RegolaFine(voci, c.scelta, c.altro);
        EXPECT_EQ(s.indice, c.indice) << c.scelta << " against " << int(c.altro) << (c.regolaInizio ? " start" : " end");
        EXPECT_EQ(s.scrivi, c.scrivi) << c.scelta << " against " << int(c.altro) << (c.regolaInizio ? " start" : " end");
    }
}

}  // namespace
