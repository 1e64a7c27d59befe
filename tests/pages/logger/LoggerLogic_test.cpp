// The logger page's decisions: trace zoom, baselines and their spreading, the live sweep's
// geometry, the page of samples with its grid, paging, time scale, cursor and its texts.
#include "pages/logger/LoggerLogic.h"
#include <gtest/gtest.h>
#include <set>

using namespace logger;

namespace {

TEST(LoggerTraces, ZoomStepsAndLimitsByQuantity) {
    struct Caso {
        int32_t grandezza, da, piu, meno;
    };
    const Caso casi[] = {
        // Temperatures: steps of 2000 between 2000 and 20000.
        {42, 100, 2100, 2000}, {43, 18100, 20000, 16100}, {44, 3000, 5000, 2000}, {42, 2500, 4500, 2000},
        {42, 20000, 20000, 18000},
        // Lambda voltages and quantity 45: steps of 100 up to 1000; below 50 becomes 100.
        {35, 100, 200, 100}, {36, 150, 250, 50}, {38, 50, 150, 100}, {39, 1000, 1000, 900}, {45, 950, 1000, 850},
        // Every other quantity: steps of 10 between 10 and 400.
        {15, 395, 400, 385}, {32, 15, 25, 10}, {33, 10, 20, 10}, {7, 400, 400, 390},
    };
    for (const Caso& c : casi) {
        EXPECT_EQ(ZoomPiu(c.grandezza, c.da), c.piu) << "quantity " << c.grandezza << " from " << c.da;
        EXPECT_EQ(ZoomMeno(c.grandezza, c.da), c.meno) << "quantity " << c.grandezza << " from " << c.da;
    }
    // Out and back in returns where it started, down to each floor.
    for (int32_t z = 150; z <= 1000; z += 100) EXPECT_EQ(ZoomPiu(35, ZoomMeno(35, z)), z);
    for (int32_t z = 20; z <= 400; z += 10) EXPECT_EQ(ZoomPiu(15, ZoomMeno(15, z)), z);
}

TEST(LoggerTraces, BaselinesStayOnThePlotAndSpreadOverTheVisibleTraces) {
    EXPECT_EQ(BaseSu(0), 0);
    EXPECT_EQ(BaseSu(40), 39);
    EXPECT_EQ(BaseGiu(98), 98);
    EXPECT_EQ(BaseGiu(40), 41);

    struct Caso {
        std::array<bool, 8> visibili;
        std::array<int32_t, 8> attesi;
    };
    const Caso casi[] = {
        {{1, 1, 1, 1, 1, 1, 1, 1}, {11, 22, 33, 44, 55, 66, 77, 88}},
        {{0, 0, 0, 0, 0, 1, 1, 1}, {5, 5, 5, 5, 5, 25, 50, 75}},
        {{0, 0, 0, 0, 0, 0, 0, 0}, {5, 5, 5, 5, 5, 5, 5, 5}},
        {{1, 0, 0, 0, 0, 0, 0, 0}, {50, 5, 5, 5, 5, 5, 5, 5}},
    };
    for (const Caso& c : casi) {
        Tracce t = TracceIniziali();
        for (int k = 0; k < 8; ++k) {
            t[k].Visibile = c.visibili[k];
            t[k].OffsetPercento = 5;
        }
        DistribuisciBasi(t);
        for (int k = 0; k < 8; ++k) EXPECT_EQ(t[k].OffsetPercento, c.attesi[k]) << "trace " << k;
    }
}

// Each trace label ends at its trace's baseline; labels that would overlap move apart as little as they
// can (least squares), in the baselines' order, inside the column while they fit (labels 100 high, the
// column from 0).
TEST(LoggerTraces, EachLabelStandsBesideItsTraceWithoutCoveringAnother) {
    struct Caso {
        const char* nome;
        double basso;
        std::array<double, 8> basi;
        std::array<double, 8> attesi;
    };
    const Caso casi[] = {
        {"spread", 1000, {110, 220, 330, 440, 550, 660, 770, 880}, {10, 120, 230, 340, 450, 560, 670, 780}},
        {"two close", 2000, {300, 340, 700, 800, 900, 1000, 1100, 1200}, {170, 270, 600, 700, 800, 900, 1000, 1100}},
        {"out of order", 1000, {880, 770, 660, 550, 440, 330, 220, 110}, {780, 670, 560, 450, 340, 230, 120, 10}},
        {"two close at the top", 1000, {110, 150, 330, 440, 550, 660, 770, 880}, {0, 100, 230, 340, 450, 560, 670, 780}},
        {"crowded at the bottom", 1000, {110, 220, 330, 440, 550, 990, 990, 1000}, {10, 120, 230, 340, 450, 700, 800, 900}},
        {"all on one line", 1000, {500, 500, 500, 500, 500, 500, 500, 500}, {50, 150, 250, 350, 450, 550, 650, 750}},
    };
    for (const Caso& c : casi) {
        const auto top = TopEtichette(c.basi, 100, 0, c.basso);
        for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(top[size_t(k)], c.attesi[size_t(k)]) << c.nome << ", label " << k;
    }
    // More labels than the column holds: none over another, the last ones past its end.
    const auto stretto = TopEtichette({0, 0, 0, 0, 0, 0, 0, 0}, 100, 0, 500);
    for (int k = 0; k < 8; ++k) EXPECT_DOUBLE_EQ(stretto[size_t(k)], 100.0 * k) << k;
}

TEST(LoggerTraces, DefaultsAndBinding) {
    const Tracce t = TracceIniziali();
    const int32_t grandezze[8] = {15, 7, 33, 46, 35, 42, 43, 32};
    std::set<int32_t> colori;
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(t[k].IdGrandezza, grandezze[k]);
        EXPECT_TRUE(t[k].Visibile);
        EXPECT_EQ(t[k].ZoomPercento, 100);
        EXPECT_EQ(t[k].OffsetPercento, 11 * (k + 1)) << "baselines spread over the plot";
        EXPECT_NE(t[k].Colore, 0) << "no trace is black on the black plot";
        colori.insert(t[k].Colore);
    }
    EXPECT_EQ(colori.size(), 8u);
    TracciaOscillo x = t[2];
    LegaGrandezza(x, {{QStringLiteral("A"), 33, 0.5f, QStringLiteral("u")}, {QStringLiteral("B"), 32, 1, {}},
                      {QStringLiteral("C"), 33, 0.25f, QStringLiteral("v")}});
    EXPECT_EQ(x.Nome, QStringLiteral("C")) << "the last entry of the quantity wins";
    EXPECT_FLOAT_EQ(x.Fattore, 0.25f);
    TracciaOscillo y = t[0];
    LegaGrandezza(y, {{QStringLiteral("A"), 33, 0.5f, {}}});
    EXPECT_TRUE(y.Nome.isEmpty());
    EXPECT_EQ(y.Fattore, 0.0f);
}

// ---- Live sweep

TEST(LoggerSweep, FramesMoveTheSweepOneTwipPerMsAndClearOneBandAhead) {
    struct Passo {
        int32_t tempo;
        int32_t xPrecedente, xNuovo;
        std::optional<int32_t> banda;
        int32_t pulito;
    };
    struct Caso {
        const char* nome;
        int32_t larghezza;
        std::vector<Passo> passi;
    };
    const Caso casi[] = {
        {"frames at 1000 and 1050, then 50 ms later, then past the cleared band",
         9000,
         {{1050, 150, 200, 150, 375}, {1100, 200, 250, std::nullopt, 375}, {1230, 250, 380, 375, 600}}},
        {"a gap of 600 ms clears one band per frame until the sweep is behind the cleared x again",
         9000,
         {{1600, 150, 750, 150, 375}, {1650, 750, 800, 375, 600}, {1700, 800, 850, 600, 825}, {1750, 850, 900, 825, 1050},
          {1800, 900, 950, std::nullopt, 1050}}},
        {"past the plot's width the next frame starts again at the margin",
         400,
         {{1300, 150, 450, 150, 375}, {1350, 150, 200, 150, 375}}},
    };
    for (const Caso& c : casi) {
        StatoSweep s;
        AzzeraSweep(s);
        int32_t precedente = 1000;
        int32_t f = 1;
        for (const Passo& p : c.passi) {
            const PassoSweep r = AvanzaSweep(s, c.larghezza, p.tempo, precedente, f);
            EXPECT_EQ(r.xPrecedente, p.xPrecedente) << c.nome << " at " << p.tempo;
            EXPECT_EQ(r.xNuovo, p.xNuovo) << c.nome << " at " << p.tempo;
            EXPECT_EQ(r.banda, p.banda) << c.nome << " at " << p.tempo;
            EXPECT_EQ(s.XPulitoRunMode, p.pulito) << c.nome << " at " << p.tempo;
            EXPECT_EQ(s.XRunMode, p.xNuovo);
            precedente = p.tempo;
            ++f;
        }
    }
}

TEST(LoggerSweep, TheWrapKeepsThePreviousSweepsPositionsForTheCursor) {
    StatoSweep s;
    AzzeraSweep(s);
    for (int f = 1; f <= 4; ++f) AvanzaSweep(s, 300, 1000 + 60 * f, 1000 + 60 * (f - 1), f);
    // 210, 270, 330: the third is past the width, so the fourth starts at the margin.
    EXPECT_EQ(s.NumPosizioniX, 1);
    EXPECT_EQ(s.PosizioniX, (std::vector<int32_t>{210, 270, 330}));
    EXPECT_EQ(s.TramePosizioniX, (std::vector<int32_t>{4, 2, 3}));
    // The cursor reads the frame drawn at the first position right of it; past the tables, the last.
    EXPECT_EQ(TramaCursore(s, 200), 4);
    EXPECT_EQ(TramaCursore(s, 240), 2);
    EXPECT_EQ(TramaCursore(s, 500), 3);
}

// ---- The page of samples

// Records what a page drawing puts on the plot.
struct Registro : Disegno {
    std::vector<std::array<double, 4>> linee;
    std::vector<uint32_t> colori;
    std::vector<std::pair<double, double>> punti;
    int eventi = 0;
    void Punto(double x, double y, uint32_t) override { punti.emplace_back(x, y); }
    void Linea(double x1, double y1, double x2, double y2, uint32_t c) override {
        linee.push_back({x1, y1, x2, y2});
        colori.push_back(c);
    }
    void Eventi() override { ++eventi; }
};

// Samples every 50 ms from `inizio`, trace 0's value rising by 10 each.
CampioniLogger Log(int n, int32_t inizio = 50) {
    CampioniLogger c;
    for (int s = 0; s < n; ++s) {
        c.push_back(inizio + 50 * s);
        for (int k = 0; k < 8; ++k) c.push_back(k == 0 ? 10 * s : 0);
    }
    return c.empty() ? CampioniLogger{0} : c;
}

struct Scena {
    CampioniLogger campioni;
    Tracce tracce = TracceIniziali();
    PaginaDaDisegnare p;
    explicit Scena(CampioniLogger c, int32_t larghezza = 2200) : campioni(std::move(c)) {
        for (int k = 1; k < 8; ++k) tracce[k].Visibile = false;
        tracce[0].Colore = 255;
        p.campioni = &campioni;
        p.tracce = &tracce;
        p.larghezzaPlot = larghezza;
        p.altezzaPlot = 3000;
        p.topFrecce.fill(1000);
        p.tempoInizio = campioni[0];
    }
};

TEST(LoggerPage, ALogIsDrawnAsAStaircaseUpToTheLastGridLine) {
    Scena s(Log(100));
    Registro r;
    const PaginaDisegnata d = DisegnaPagina(s.p, r);
    EXPECT_EQ(d.limite, 2150);
    ASSERT_EQ(d.etichette.size(), 3u);
    EXPECT_EQ(d.etichette[0].testo, QStringLiteral("0s"));
    EXPECT_EQ(d.etichette[1].testo, QStringLiteral("+1s"));
    EXPECT_EQ(d.etichette[2].testo, QStringLiteral("+2s"));
    EXPECT_EQ(d.etichette[2].x, 2150);
    // Sample 0 is held from the margin to its own x (150, a zero-length step), sample 1 to 200 ...
    ASSERT_GE(d.posizioni.size(), 4u);
    EXPECT_EQ(std::vector<int32_t>(d.posizioni.begin(), d.posizioni.begin() + 4), (std::vector<int32_t>{150, 150, 200, 250}));
    // ... up to the first sample at or past 2150: sample 40, whose x has no entry.
    EXPECT_EQ(d.posizioni.back(), 2100);
    EXPECT_EQ(d.successivaAbilitata, true);
    // The first step, then per sample a tick, the held value and its riser; trace 0 rises by 1 twip a sample.
    const auto& l = r.linee;
    const size_t primo = 3 + 1;   // three grid lines and the axis come first
    EXPECT_EQ(l[primo], (std::array<double, 4>{150, 1135, 150, 1135}));
    EXPECT_EQ(l[primo + 1], (std::array<double, 4>{200, 2950, 200, 2925}));   // tick of sample 1
    EXPECT_EQ(l[primo + 2], (std::array<double, 4>{150, 1134, 200, 1134}));   // 1135 - 100/1000 x 10
    EXPECT_EQ(l[primo + 3], (std::array<double, 4>{150, 1135, 150, 1134}));
    EXPECT_EQ(r.eventi, 4) << "the message loop runs at the first sample and every 10 after";
}

TEST(LoggerPage, GridLabelsFollowTheTimeScaleAndThePageStart) {
    struct Caso {
        int32_t scala, inizio, larghezza;
        std::vector<QString> etichette;
    };
    const Caso casi[] = {
        {100, 50, 2200, {"0s", "+1s", "+2s"}},
        {50, 50, 2200, {"0s", "+2s", "+4s"}},
        {20, 50, 1200, {"0s", "+5s"}},
        {10, 50, 3200, {"0s", "+10s", "+20s", "+30s"}},
        {100, 2550, 1100, {"2s"}},   // 2.5 s rounds to the even 2; no grid line fits
        {100, 3550, 1149, {"4s"}},
    };
    for (const Caso& c : casi) {
        const Griglia g = GrigliaTempi(c.inizio, 50, c.scala, c.larghezza, QStringLiteral("."));
        std::vector<QString> testi;
        for (const auto& e : g.etichette) testi.push_back(e.testo);
        EXPECT_EQ(testi, c.etichette) << "scale " << c.scala << " width " << c.larghezza;
        EXPECT_EQ(g.limite.has_value(), c.etichette.size() > 1);
    }
}

TEST(LoggerPage, AtHalfScaleSamplesAreCloserAndWithoutGridInARecording) {
    Scena s(Log(100));
    s.p.scala = 50;
    Registro r;
    PaginaDisegnata d = DisegnaPagina(s.p, r);
    EXPECT_EQ(d.posizioni[2], 175);
    s.p.registrazione = true;
    s.p.scala = 100;
    Registro rr;
    d = DisegnaPagina(s.p, rr);
    EXPECT_TRUE(d.etichette.empty());
    EXPECT_FALSE(d.successivaAbilitata.has_value());
    EXPECT_EQ(d.limite, 2150) << "the bound is set in a recording too";
    EXPECT_EQ(rr.linee.front(), (std::array<double, 4>{150, 1135, 150, 1135})) << "no grid line first";
}

TEST(LoggerPage, ShortLogsAndPagesPastTheEndDisableNext) {
    {
        Scena s(Log(2));
        Registro r;
        const PaginaDisegnata d = DisegnaPagina(s.p, r);
        EXPECT_EQ(d.posizioni, (std::vector<int32_t>{150, 150}));
        EXPECT_EQ(d.successivaAbilitata, false);
    }
    {
        Scena s(Log(10));
        s.p.indiceInizio = 90;   // past the samples
        Registro r;
        const PaginaDisegnata d = DisegnaPagina(s.p, r);
        EXPECT_EQ(d.posizioni, (std::vector<int32_t>{150}));
        EXPECT_EQ(d.successivaAbilitata, false);
    }
    {
        Scena s(CampioniLogger{0});
        s.p.limitePrecedente = 700;
        Registro r;
        const PaginaDisegnata d = DisegnaPagina(s.p, r);
        EXPECT_EQ(d.successivaAbilitata, false);
        // Only the dotted baseline of the visible trace: at 150, 375 and 600, short of the old bound.
        EXPECT_EQ(r.punti, (std::vector<std::pair<double, double>>{{150, 1135}, {375, 1135}, {600, 1135}}));
    }
}

// ---- Paging, time scale, scroll bar

TEST(LoggerPaging, NextAndPreviousMoveByHalfAPageInWholeSeconds) {
    const CampioniLogger c = Log(200);   // 50 .. 9999 ms
    EXPECT_EQ(InizioPaginaSuccessiva(2150, 100, 50), 1000);
    EXPECT_EQ(IndiceDopo(c, 1000, false), 9 * 20) << "the first sample later than 1000 is at 1050";
    EXPECT_EQ(IndiceDopo(c, 1050, true), 9 * 20);
    EXPECT_EQ(InizioPaginaPrecedente(2150, 100, 1000, 50), 50) << "-75 truncates to 0, before the first sample";
    EXPECT_EQ(IndiceDopo(c, 50, true), 0);
    EXPECT_EQ(InizioPaginaSuccessiva(2150, 50, 50), 2000);
    EXPECT_EQ(InizioPaginaPrecedente(2150, 50, 6000, 50), 3000);
    EXPECT_EQ(IndiceDopo(c, 20000, false), 9 * 200) << "past the samples";
}

TEST(LoggerPaging, TimeScaleSteps) {
    std::vector<int32_t> scale;
    int32_t s = 100;
    std::optional<bool> zin, zout;
    for (int i = 0; i < 3; ++i) {
        const CambioScala c = ScalaPiu(s);
        s = c.scala;
        scale.push_back(s);
        if (c.zin) zin = c.zin;
        zout = c.zout;
    }
    EXPECT_EQ(scale, (std::vector<int32_t>{50, 20, 10}));
    EXPECT_EQ(zin, false);
    EXPECT_EQ(zout, true);
    scale.clear();
    for (int i = 0; i < 3; ++i) {
        const CambioScala c = ScalaMeno(s);
        s = c.scala;
        scale.push_back(s);
        if (c.zout) zout = c.zout;
        EXPECT_EQ(c.zin, true);
    }
    EXPECT_EQ(scale, (std::vector<int32_t>{20, 50, 100}));
    EXPECT_EQ(zout, false);
    EXPECT_EQ(ScalaPiu(37).scala, 100);
}

TEST(LoggerPaging, ScrollBarStepsAndItsTimeLabel) {
    // The last step starts at a sample that exists: with 100 samples step 9 (sample 90), not the
    // 10 that 899 / 90 = 9.99 rounds to.
    for (const auto& [campioni, massimo] : {std::pair{100, 9}, std::pair{101, 10}, std::pair{91, 9}, std::pair{16, 1},
                                            std::pair{10, 0}, std::pair{1, 0}, std::pair{0, 0}})
        EXPECT_EQ(MassimoScroll(Log(campioni)), massimo) << campioni << " samples";
    CampioniLogger c = Log(80);
    c[70 * 9] = 3723000;   // 1 h 2 min 3 s
    EXPECT_EQ(TestoTempoScroll(c, 70 * 9), QStringLiteral("1'02"));
    c[70 * 9] = 59000;
    EXPECT_EQ(TestoTempoScroll(c, 70 * 9), QStringLiteral("0'00"));
    EXPECT_FALSE(TestoTempoScroll(c, 80 * 9).has_value());
}

// ---- Cursor

TEST(LoggerCursor, OnAPageTheCursorReadsTheSampleHeldUnderIt) {
    const CampioniLogger c = Log(100);
    const std::vector<int32_t> pos = {150, 150, 200, 250, 300};
    struct Caso {
        double x;
        std::optional<int32_t> slot;
    };
    // Entry 0 is the margin, entry k the x of sample k - 1; the last sample drawn has none.
    for (const Caso k : {Caso{100, std::nullopt}, Caso{150, 9}, Caso{175, 9}, Caso{200, 18}, Caso{260, 27},
                         Caso{300, std::nullopt}, Caso{5000, std::nullopt}})
        EXPECT_EQ(CampioneCursore(pos, k.x, 0, c), k.slot) << k.x;
    EXPECT_EQ(CampioneCursore({150, 400, 450}, 200, 0, c), 0) << "left of the first sample it reads that one";
    EXPECT_EQ(CampioneCursore(pos, 175, 90, c), 99) << "from the page's first sample";
    EXPECT_EQ(CampioneCursore(pos, 175, 891, c), std::nullopt) << "past the samples";
}

TEST(LoggerCursor, TimesAndLabels) {
    EXPECT_EQ(TempoCursorePagina(150, 100, 50, 50), 0);
    EXPECT_EQ(TempoCursorePagina(1150, 50, 1050, 50), 3000);
    EXPECT_EQ(TempoCursorePagina(160, 20, 50, 50), 50);
    struct Caso {
        int32_t ms;
        const char* testo;
    };
    for (const Caso c : {Caso{83456, "Time: 1'23\"456"}, Caso{-1500, "Time: 0'-1\"-500"}, Caso{0, "Time: 0'0\"0"},
                         Caso{3723004, "Time: 62'3\"4"}})
        EXPECT_EQ(TestoTempo(c.ms), QLatin1String(c.testo));

    TracciaOscillo t;
    t.Nome = QStringLiteral("Battery");
    t.IdGrandezza = 45;
    t.ZoomPercento = 300;
    t.Fattore = 1.0f;
    t.Unita = QStringLiteral("V");
    EXPECT_EQ(TestoEtichetta(t, 1000, QStringLiteral(".")), QStringLiteral("Battery [x300]\r\n32.81 V"));
    t.IdGrandezza = 33;
    t.Fattore = 0.01f;
    EXPECT_EQ(TestoEtichetta(t, 1234, QStringLiteral(",")), QStringLiteral("Battery [x300]\r\n12,34 V"));
    EXPECT_EQ(TestoEtichetta(t, 1200, QStringLiteral(".")), QStringLiteral("Battery [x300]\r\n12 V"));
    t.Fattore = 0;
    EXPECT_EQ(TestoEtichetta(t, -50, QStringLiteral(".")), QStringLiteral("Battery [x300]\r\n0 V"));
    t.Fattore = 1e20f;   // a divisor of 1e-20: the read-out is large, but never a wrapped integer
    EXPECT_EQ(TestoEtichetta(t, -5, QStringLiteral(".")).section(QLatin1Char('\n'), 1).left(5), QStringLiteral("-5000"));
    EXPECT_EQ(TestoNomeZoom(t), QStringLiteral("Battery [x300]"));
}

}  // namespace
