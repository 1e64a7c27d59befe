// The logger's files: the frame log written and read back, the reader's bad records, the trace
// set-up's number form and round trip, the quantity list and the table of samples.
#include "LoggerSupport.h"
#include "link/ModBlck.h"
#include "pages/logger/LoggerLogic.h"
#include "pages/logger/ModOscillo.h"
#include "startup/ModMain.h"
#include <algorithm>
#include <optional>
#include <set>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace loggertest;

namespace {

std::vector<TracciaOscillo> Tracce() {
    const logger::Tracce t = logger::TracceIniziali();
    return {t.begin(), t.end()};
}

class LoggerFiles : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        CaricaDefinizioni();
        ModBlck::TrameRegistrate.Svuota();
    }
    QString Percorso(const char* nome) const { return dir.filePath(QLatin1String(nome)); }

    // The samples of a log file holding `testo`.
    CampioniLogger Leggi(const QByteArray& testo) {
        ScriviFile(Percorso("log.vfl"), testo);
        CampioniLogger c;
        ModOscillo::CaricaFileLogger(c, Percorso("log.vfl"), Tracce(), {});
        return c;
    }

    QTemporaryDir dir;
};

// A record of the log as the writer lays it out.
QByteArray Record(const char* marcatore, const QByteArray& tempo, const QByteArray& risposta) {
    return QByteArray(marcatore) + "\r\n" + tempo + " T 4102032161\r\n" + tempo + " R " + risposta + "\r\n";
}

QByteArray Hex(const ByteString& b) { return QByteArray(b.data(), static_cast<qsizetype>(b.size())).toHex().toUpper(); }

TEST_F(LoggerFiles, ARecordingWrittenAndReadBackGivesOneSamplePerFrameAfterTheFirst) {
    const ByteString a = RispostaViva({{15, 3000}, {33, 1100}, {35, 512}, {42, 60}});
    const ByteString b = RispostaViva({{15, 3100}, {33, 1150}, {35, 100}, {42, 61}, {7, 4200}});
    const ByteString c = RispostaViva({{15, 2900}, {33, 1200}, {35, 900}, {42, 62}, {46, 400}});
    Registra(70000, a);
    Registra(70050, b);
    Registra(70103, c);
    int passi = 0;
    double ultimo = -1;
    ModOscillo::Avanzamento av{[&](double f) { ultimo = f; }, [&] { ++passi; }, {}};
    ASSERT_TRUE(ModOscillo::SalvaFileLogger(ModBlck::TrameRegistrate, Percorso("run.vfl"), av));
    EXPECT_EQ(ultimo, 1.0);
    EXPECT_EQ(passi, 2) << "the message loop runs after every record";

    const QList<QByteArray> righe = LeggiFile(Percorso("run.vfl")).split('\n');
    ASSERT_EQ(righe.size(), 8) << "a header, two records of three lines, and the final line end";
    EXPECT_TRUE(righe[0].startsWith("0 TimerApi_uSec 70000 Now ")) << righe[0].toStdString();
    EXPECT_EQ(righe[1], "CMD_READ_MEM1\r");
    EXPECT_EQ(righe[2], "50 T 4102032161\r");
    EXPECT_EQ(righe[3], "50 R " + Hex(b) + "\r");
    EXPECT_EQ(righe[6], "103 R " + Hex(c) + "\r");
    EXPECT_EQ(righe[7], "");

    CampioniLogger campioni;
    ModOscillo::CaricaFileLogger(campioni, Percorso("run.vfl"), Tracce(), {});
    ASSERT_EQ(NumCampioni(campioni), 2);
    // Each sample: its time, then the values of the traces' quantities as the decoder gives them.
    int k = 0;
    for (const auto& [tempo, risposta] : {std::pair{50, b}, std::pair{103, c}}) {
        Blocco atteso = ModBlck::Blocchi[BloccoMisure];
        ASSERT_TRUE(ModBlck::DecodificaValori(risposta, atteso));
        EXPECT_EQ(campioni[static_cast<size_t>(9 * k)], tempo);
        for (int t = 0; t < 8; ++t)
            EXPECT_EQ(campioni[static_cast<size_t>(9 * k + 1 + t)], atteso.Val[static_cast<size_t>(Tracce()[t].IdGrandezza)])
                << "sample " << k << " trace " << t;
        ++k;
    }
    EXPECT_EQ(campioni[5], 488) << "trace 4 shows lambda 1 in mV: 100 x 5000 / 1024 = 488.28";
}

TEST_F(LoggerFiles, ASingleFrameGivesAHeaderOnlyAndNoSample) {
    Registra(1234, RispostaViva({}));
    ASSERT_TRUE(ModOscillo::SalvaFileLogger(ModBlck::TrameRegistrate, Percorso("one.vfl"), {}));
    EXPECT_EQ(LeggiFile(Percorso("one.vfl")).count("\r\n"), 1);
    CampioniLogger c{1, 2, 3};
    ModOscillo::CaricaFileLogger(c, Percorso("one.vfl"), Tracce(), {});
    EXPECT_EQ(c, CampioniLogger{0});
}

TEST_F(LoggerFiles, AFileThatCannotBeWrittenIsReportedAndNothingIsLeftBehind) {
    Registra(0, RispostaViva({}));
    Registra(50, RispostaViva({}));
    QString errore;
    EXPECT_FALSE(ModOscillo::SalvaFileLogger(ModBlck::TrameRegistrate, Percorso("missing/run.vfl"), {}, &errore));
    EXPECT_FALSE(errore.isEmpty());
    EXPECT_FALSE(QFile::exists(Percorso("missing/run.vfl")));
}

// A live reply cut short: the live block's header (its length byte still saying 99) and a checksum
// that fits the bytes left, but fewer data bytes than the block's definitions need.
ByteString RispostaCorta() {
    ByteString f = RispostaViva({{15, 2000}}).substr(0, 60);
    f.push_back(static_cast<char>(ModBlck::CalcolaChecksum(f)));
    return f;
}

// Each record of the table stands between two good ones; the good ones are read whatever it holds.
// Where the reader is stricter or more lenient than the format's letter, the row says why:
// - a time that is not a number skips the record; kept with time 0, as the letter has it, the
//   sample would stand at the log's start among later ones and its times would run backwards;
// - a live reply cut short skips the record; decoded as far as it goes, as the letter has it, the
//   values it lacks would be another frame's (for the first record, the live data's of the moment);
// - a line may end in a bare LF as well as CR LF, as in every text file the program reads: split at
//   CR LF only, such a log (its line ends changed by a copy) would show nothing and say nothing.
TEST_F(LoggerFiles, EachRecordIsReadOrSkippedAndItsNeighboursRead) {
    const QByteArray hex = Hex(RispostaViva({{15, 2000}}));
    QByteArray alterata = hex;
    alterata[20] = alterata[20] == '0' ? '1' : '0';
    struct Caso {
        const char* nome;
        QByteArray record;
        bool letto;
    };
    const Caso casi[] = {
        {"a well-formed record", Record("CMD_READ_MEM1", "50", hex), true},
        {"a record whose lines end in a bare LF", "CMD_READ_MEM1\n50 T 4102032161\n50 R " + hex + "\n", true},
        {"prefix in lower case", Record("CMD_READ_MEM1", "50", hex.left(10).toLower() + hex.mid(10)), false},
        {"a byte altered, so the XOR is not 0", Record("CMD_READ_MEM1", "50", alterata), false},
        {"two fields only", "CMD_READ_MEM1\r\n50 T 4102032161\r\n50 " + hex + "\r\n", false},
        {"an empty second field", "CMD_READ_MEM1\r\n50 T 4102032161\r\n50  R " + hex + "\r\n", false},
        {"a reply that is no hex", Record("CMD_READ_MEM1", "50", hex.left(12) + "ZZ" + hex.mid(14)), false},
        {"a reply of odd length", Record("CMD_READ_MEM1", "50", hex + "0"), false},
        {"a time that is not a number (not put at time 0)", Record("CMD_READ_MEM1", "5O", hex), false},
        {"a marker with a trailing space", Record("CMD_READ_MEM1 ", "50", hex), false},
        {"an OBD record with the live prefix", Record("CMD_READ_OBD_DATA", "50", hex), false},
        {"a live reply cut short, its checksum fitting (not decoded in part)",
         Record("CMD_READ_MEM1", "50", Hex(RispostaCorta())), false},
    };
    ASSERT_TRUE(Hex(RispostaCorta()).startsWith("4201630C00"));
    for (const Caso& c : casi) {
        const QByteArray testo = "0 TimerApi_uSec 5 Now x\r\n" + Record("CMD_READ_MEM1", "10", hex) + c.record +
                                 Record("CMD_READ_MEM1", "90", hex);
        const CampioniLogger campioni = Leggi(testo);
        const int n = c.letto ? 3 : 2;
        ASSERT_EQ(NumCampioni(campioni), n) << c.nome;
        EXPECT_EQ(campioni[0], 10) << c.nome;
        if (c.letto) { EXPECT_EQ(campioni[9], 50) << c.nome; }
        EXPECT_EQ(campioni[size_t(9 * (n - 1))], 90) << c.nome;
        for (int s = 0; s < n; ++s) EXPECT_EQ(campioni[size_t(9 * s + 1)], 2000) << c.nome;
    }
}

TEST_F(LoggerFiles, AnObdRecordRepeatsTheValuesBeforeItWithItsOwnTime) {
    ByteString risposta = {0x42, 0x01, 0x58, 0x44, 0x00, 9, 9, 9};
    risposta.push_back(static_cast<char>(ModBlck::CalcolaChecksum(risposta)));
    const QByteArray obd = Hex(risposta);
    const QByteArray viva = Hex(RispostaViva({{15, 2500}, {7, 3000}}));
    const CampioniLogger c = Leggi("0 TimerApi_uSec 5 Now x\r\n" + Record("CMD_READ_OBD_DATA", "20", obd) +
                                   Record("CMD_READ_MEM1", "70", viva) + Record("CMD_READ_OBD_DATA", "120", obd));
    ASSERT_EQ(NumCampioni(c), 3);
    EXPECT_EQ(CampioniLogger(c.begin(), c.begin() + 9), (CampioniLogger{20, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(CampioniLogger(c.begin() + 10, c.begin() + 18), CampioniLogger(c.begin() + 19, c.begin() + 27));
    EXPECT_EQ(c[10], 2500);
    EXPECT_EQ(c[11], 3000);
    EXPECT_EQ(c[18], 120);
}

TEST_F(LoggerFiles, ARecordWhoseReplyLineWouldBePastTheEndIsNotRead) {
    const QByteArray hex = Hex(RispostaViva({}));
    const QByteArray testo = "0 TimerApi_uSec 5 Now x\r\n" + Record("CMD_READ_MEM1", "10", hex);
    EXPECT_EQ(NumCampioni(Leggi(testo)), 1);
    EXPECT_EQ(NumCampioni(Leggi(testo.chopped(2))), 1) << "a reply on the very last line is read";
    // A marker on one of the last two lines: the reply line it needs is past the end.
    EXPECT_EQ(NumCampioni(Leggi(testo + "CMD_READ_MEM1\r\n10 T 4102032161")), 1);
    EXPECT_EQ(NumCampioni(Leggi(testo + "CMD_READ_MEM1\r\n10 R " + hex)), 1);
    // Bare line feeds are line ends too.
    QByteArray lf = testo;
    lf.replace("\r\n", "\n");
    EXPECT_EQ(NumCampioni(Leggi(lf)), 1);
    CampioniLogger c{7};
    ModOscillo::CaricaFileLogger(c, Percorso("absent.vfl"), Tracce(), {});
    EXPECT_EQ(c, CampioniLogger{0});
}

// A log cut at any byte: only a cut after a whole record (or its reply without the line end) leaves a
// log that does not end early; the records before the cut are read whatever it is.
TEST_F(LoggerFiles, ALogCutShortIsSaidToEndEarlyWithTheRecordsBeforeTheCut) {
    const QByteArray intestazione = "0 TimerApi_uSec 5 Now x\r\n";
    QByteArray testo = intestazione;
    std::set<qsizetype> interi = {intestazione.size()};
    std::vector<qsizetype> fineRisposta;
    for (int r = 1; r <= 5; ++r) {
        testo += Record("CMD_READ_MEM1", QByteArray::number(50 * r), Hex(RispostaViva({{15, 1000 + r}})));
        fineRisposta.push_back(testo.size() - 2);
        // After the record's line end, or cut at or inside it: the reply is whole.
        for (qsizetype fine : {testo.size() - 2, testo.size() - 1, testo.size()}) interi.insert(fine);
    }
    for (qsizetype taglio = 1; taglio <= testo.size(); ++taglio) {
        SCOPED_TRACE("cut after byte " + std::to_string(taglio));
        ScriviFile(Percorso("log.vfl"), testo.left(taglio));
        CampioniLogger c;
        const ModOscillo::LogLetto letto = ModOscillo::CaricaFileLogger(c, Percorso("log.vfl"), Tracce(), {});
        EXPECT_EQ(letto.finisceInAnticipo, interi.count(taglio) == 0);
        const auto prima = std::count_if(fineRisposta.begin(), fineRisposta.end(), [&](qsizetype f) { return f <= taglio; });
        ASSERT_EQ(NumCampioni(c), prima);
        if (prima > 0) { EXPECT_EQ(c[static_cast<size_t>(9 * (prima - 1))], 50 * prima); }
    }
}

// Reading a log while the unit is being recorded changes neither the recording nor the displays.
TEST_F(LoggerFiles, ReadingALogLeavesTheLiveDataAlone) {
    ModBlck::StatoLogger = 1;
    Registra(100, RispostaViva({{33, 900}}));
    ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
    ModBlck::Blocco1Filtrato.Val[33] = 777;
    const QByteArray hex = Hex(RispostaViva({{33, 1500}}));
    const CampioniLogger c =
        Leggi("0 TimerApi_uSec 5 Now x\r\n" + Record("CMD_READ_MEM1", "10", hex) + Record("CMD_READ_MEM1", "60", hex));
    EXPECT_EQ(NumCampioni(c), 2);
    EXPECT_EQ(ModBlck::NumTrameRegistrate(), 1);
    EXPECT_EQ(ModBlck::Blocco1Filtrato.Val[33], 777);
    ModBlck::StatoLogger = 0;
}

// ---- Trace set-up

TEST_F(LoggerFiles, TheSetUpIsWrittenInTheTextFilesNumberForm) {
    logger::Tracce t = logger::TracceIniziali();
    t[0].Colore = 33023;
    t[0].OffsetPercento = 0;
    ASSERT_TRUE(ModOscillo::SalvaSetUpOscillo(Percorso("set.ini"), {t.begin(), t.end()}));
    const QByteArray testo = LeggiFile(Percorso("set.ini"));
    EXPECT_TRUE(testo.startsWith("[Desc]\r\nid\r\nid_grandezza_blocco1\r\nVisibile\r\nColore\r\noffset_%_altezza_video\r\n"
                                 "zoom_percentuale\r\n\r\n[Var]\r\n 0 \r\n 15 \r\n-1 \r\n 33023 \r\n 0 \r\n 100 \r\n\r\n[Var]\r\n 1 \r\n"))
        << testo.toStdString();
    EXPECT_EQ(testo.count("[Var]"), 8);
    EXPECT_TRUE(testo.endsWith(" 100 \r\n\r\n"));

    for (const auto& [v, atteso] : {std::pair{int64_t(7), " 7 "}, std::pair{int64_t(-1), "-1 "}, std::pair{int64_t(0), " 0 "}})
        EXPECT_EQ(ModOscillo::NumeroTesto(v), QLatin1String(atteso));
}

TEST_F(LoggerFiles, TheSetUpReadsBackEveryField) {
    std::vector<TracciaOscillo> scritte = Tracce();
    for (int k = 0; k < 8; ++k) {
        scritte[k].Visibile = k % 3 != 0;
        scritte[k].Colore = 1000 * k + 7;
        scritte[k].OffsetPercento = 10 * k + 3;
        scritte[k].ZoomPercento = k == 5 ? 12000 : 150 + k;
        scritte[k].IdGrandezza = 40 + k;
    }
    ASSERT_TRUE(ModOscillo::SalvaSetUpOscillo(Percorso("set.ini"), scritte));
    const ModOscillo::SetUpLetto letto = ModOscillo::CaricaSetUpOscillo(Percorso("set.ini"));
    ASSERT_TRUE(letto.esiste);
    ASSERT_EQ(letto.tracce.size(), 8u);
    EXPECT_FALSE(letto.ultimoTroncato);
    for (int k = 0; k < 8; ++k) {
        const TracciaOscillo& a = scritte[k];
        const TracciaOscillo& b = letto.tracce[k];
        EXPECT_EQ(std::tie(a.Id, a.IdGrandezza, a.Visibile, a.Colore, a.OffsetPercento, a.ZoomPercento),
                  std::tie(b.Id, b.IdGrandezza, b.Visibile, b.Colore, b.OffsetPercento, b.ZoomPercento))
            << "trace " << k;
    }
}

TEST_F(LoggerFiles, SetUpRecordsStartAtATrimmedMarkerAndOnlyMinusOneIsVisible) {
    ScriviFile(Percorso("set.ini"), "[Desc]\r\n  [Var] \r\n0\r\n33\r\n1\r\n255\r\n10\r\n100\r\n[Var]\r\n1\r\nx\r\nTrue\r\n"
                                    "5\r\n20\r\n200\r\n[Var]\r\n2\r\n7\r\n -1\r\n9\r\n");
    const ModOscillo::SetUpLetto letto = ModOscillo::CaricaSetUpOscillo(Percorso("set.ini"));
    ASSERT_EQ(letto.tracce.size(), 3u);
    EXPECT_EQ(letto.tracce[0].IdGrandezza, 33);
    EXPECT_FALSE(letto.tracce[0].Visibile) << "1 is not -1";
    EXPECT_EQ(letto.tracce[1].IdGrandezza, 0) << "a value that is not a number reads 0";
    EXPECT_FALSE(letto.tracce[1].Visibile) << "True is not -1";
    EXPECT_TRUE(letto.tracce[2].Visibile);
    EXPECT_EQ(letto.tracce[2].Colore, 9);
    EXPECT_TRUE(letto.ultimoTroncato);
    EXPECT_FALSE(ModOscillo::CaricaSetUpOscillo(Percorso("none.ini")).esiste);
}

// The page takes eight traces from whatever the file holds: the missing ones keep their defaults.
TEST_F(LoggerFiles, TheSetUpMakesEightTracesOutOfFewerOrMoreRecords) {
    auto record = [](int k) {
        TracciaOscillo t;
        t.Id = k;
        t.IdGrandezza = 40 + k;
        t.Visibile = true;
        t.Colore = 100 + k;
        t.ZoomPercento = 200;
        return t;
    };
    struct Caso {
        int records;
        bool troncato;
        int presi;
        bool completo;
    };
    for (const Caso c : {Caso{8, false, 8, true}, Caso{3, false, 3, false}, Caso{10, false, 8, false},
                         Caso{8, true, 7, false}, Caso{0, false, 0, false}}) {
        ModOscillo::SetUpLetto letto;
        letto.esiste = true;
        for (int k = 0; k < c.records; ++k) letto.tracce.push_back(record(k));
        letto.ultimoTroncato = c.troncato;
        const auto [tracce, completo] = logger::TracceDaSetUp(letto, 50);
        EXPECT_EQ(completo, c.completo) << c.records;
        const logger::Tracce base = logger::TracceIniziali();
        for (int k = 0; k < 8; ++k) {
            EXPECT_EQ(tracce[k].Id, k);
            EXPECT_EQ(tracce[k].IdGrandezza, k < c.presi ? 40 + k : base[k].IdGrandezza) << c.records << " trace " << k;
        }
    }
}

// A value outside what the page can draw keeps the trace's default for that value and makes the
// set-up incomplete (the page then says so); values at the ends of their spans are taken.
TEST_F(LoggerFiles, SetUpValuesOutsideTheirSpansKeepTheDefaults) {
    using Campo = int32_t TracciaOscillo::*;
    struct Caso {
        const char* nome;
        Campo campo;
        int32_t valore;
        bool preso;
    };
    const Caso casi[] = {
        {"offset 2000000000", &TracciaOscillo::OffsetPercento, 2000000000, false},
        {"offset -1", &TracciaOscillo::OffsetPercento, -1, false},
        {"offset 99", &TracciaOscillo::OffsetPercento, 99, false},
        {"offset 98", &TracciaOscillo::OffsetPercento, 98, true},
        {"offset 0", &TracciaOscillo::OffsetPercento, 0, true},
        {"zoom 9", &TracciaOscillo::ZoomPercento, 9, false},
        {"zoom 10", &TracciaOscillo::ZoomPercento, 10, true},
        {"zoom 20000", &TracciaOscillo::ZoomPercento, 20000, true},
        {"zoom 20001", &TracciaOscillo::ZoomPercento, 20001, false},
        {"zoom -100", &TracciaOscillo::ZoomPercento, -100, false},
        {"colour white", &TracciaOscillo::Colore, 0xFFFFFF, true},
        {"colour beyond 24 bits", &TracciaOscillo::Colore, 0x1000000, false},
        {"colour -1", &TracciaOscillo::Colore, -1, false},
        {"last element of the live block", &TracciaOscillo::IdGrandezza, 49, true},
        {"element past the live block", &TracciaOscillo::IdGrandezza, 50, false},
        {"element -1", &TracciaOscillo::IdGrandezza, -1, false},
    };
    const logger::Tracce base = logger::TracceIniziali();
    for (const Caso& c : casi) {
        ModOscillo::SetUpLetto letto;
        letto.esiste = true;
        for (int k = 0; k < 8; ++k) {
            TracciaOscillo t = base[k];
            t.Colore = 0x10 + k;   // every other value differs from the default and is in range
            t.OffsetPercento = 50;
            t.ZoomPercento = 300;
            t.IdGrandezza = 20;
            letto.tracce.push_back(t);
        }
        letto.tracce[3].*c.campo = c.valore;
        const auto [tracce, completo] = logger::TracceDaSetUp(letto, 50);
        EXPECT_EQ(completo, c.preso) << c.nome;
        EXPECT_EQ(tracce[3].*c.campo, c.preso ? c.valore : base[3].*c.campo) << c.nome;
        for (Campo altro : {&TracciaOscillo::Colore, &TracciaOscillo::OffsetPercento, &TracciaOscillo::ZoomPercento,
                            &TracciaOscillo::IdGrandezza})
            if (altro != c.campo) {
                EXPECT_EQ(tracce[3].*altro, letto.tracce[3].*altro) << c.nome << ": the other values stay";
            }
        EXPECT_EQ(tracce[4].OffsetPercento, 50) << c.nome;
    }

    // A trace number outside 0..7 marks the file as damaged; the record's place decides the trace.
    ModOscillo::SetUpLetto letto;
    letto.esiste = true;
    for (int k = 0; k < 8; ++k) letto.tracce.push_back(base[k]);
    letto.tracce[2].Id = 9;
    const auto [tracce, completo] = logger::TracceDaSetUp(letto, 50);
    EXPECT_FALSE(completo);
    EXPECT_EQ(tracce[2].Id, 2);

    // No file: the defaults, and the file counts as not given whole.
    const auto [senza, senzaCompleto] = logger::TracceDaSetUp(ModOscillo::SetUpLetto{}, 50);
    EXPECT_FALSE(senzaCompleto);
    EXPECT_EQ(senza[5].Colore, base[5].Colore);
}

// ---- Quantity list

TEST_F(LoggerFiles, TheQuantityListKeepsGoodEntriesAndNamesTheBadOnes) {
    ScriviFile(Percorso("list.ini"), "; comment\r\n"
                                     "[Var]\r\n Gas pressure \r\n33\r\n10\r\n bar \r\n"                // line 2
                                     " [Var]\r\nnot an entry\r\n1\r\n1\r\nx\r\n"                        // line 7: no marker
                                     "[Var]\r\nBad index\r\nthree\r\n1\r\nu\r\n"                         // line 12
                                     "[Var]\r\nZero\r\n32\r\n0\r\nrpm\r\n"                               // line 17
                                     "[Var]\r\nWord\r\n32\r\nten\r\nrpm\r\n"                             // line 22
                                     "[Var]\r\nOutside\r\n50\r\n1\r\nx\r\n"                              // line 27
                                     "[Var]\r\nHalf\r\n46\r\n0,5\r\nbar\r\n"                             // line 32
                                     "[Var]\r\nCut\r\n3\r\n");                                            // line 37
    std::vector<GrandezzaOscillo> lista{{QStringLiteral("old"), 1, 1, {}}};
    std::vector<ModOscillo::ProblemaGrandezza> problemi;
    ASSERT_TRUE(ModOscillo::CaricaListaGrandezze(Percorso("list.ini"), 50, lista, problemi));
    ASSERT_EQ(lista.size(), 2u);
    EXPECT_EQ(lista[0].Nome, QStringLiteral(" Gas pressure "));
    EXPECT_EQ(lista[0].Unita, QStringLiteral(" bar "));
    EXPECT_EQ(lista[0].Id, 33);
    EXPECT_FLOAT_EQ(lista[0].Fattore, 0.1f);
    EXPECT_EQ(lista[1].Nome, QStringLiteral("Half"));
    EXPECT_FLOAT_EQ(lista[1].Fattore, 2.0f);

    using P = ModOscillo::ProblemaGrandezza;
    std::vector<std::pair<int, P::Motivo>> trovati;
    for (const P& p : problemi) trovati.emplace_back(p.riga, p.motivo);
    const std::vector<std::pair<int, P::Motivo>> attesi = {
        {12, P::IndiceNonNumerico}, {17, P::DivisoreZero}, {22, P::DivisoreNonNumerico}, {27, P::FuoriBlocco}, {37, P::Troncata}};
    EXPECT_EQ(trovati, attesi);
    EXPECT_EQ(problemi[3].indice, 50);

    lista = {{QStringLiteral("kept"), 1, 1, {}}};
    EXPECT_FALSE(ModOscillo::CaricaListaGrandezze(Percorso("none.ini"), 50, lista, problemi));
    EXPECT_EQ(lista.size(), 1u) << "a missing file leaves the list as it was";
}

// A divisor whose factor the read-out can use is taken; any other fails its entry, as 0 does.
TEST_F(LoggerFiles, AQuantityDivisorMustGiveAUsableFactor) {
    using P = ModOscillo::ProblemaGrandezza;
    struct Caso {
        const char* divisore;
        std::optional<float> fattore;
        P::Motivo motivo;
    };
    const Caso casi[] = {
        {"10", 0.1f, {}},
        {"0,5", 2.0f, {}},
        {"-4", -0.25f, {}},
        {"1e-30", 1e30f, {}},
        {"0", std::nullopt, P::DivisoreZero},
        {"ten", std::nullopt, P::DivisoreNonNumerico},
        {"nan", std::nullopt, P::DivisoreNonNumerico},
        {"inf", std::nullopt, P::DivisoreNonNumerico},
        {"-inf", std::nullopt, P::DivisoreNonNumerico},
        {"1e-40", std::nullopt, P::DivisoreFuoriScala},
        {"1e300", std::nullopt, P::DivisoreFuoriScala},
    };
    for (const Caso& c : casi) {
        ScriviFile(Percorso("list.ini"), QByteArray("[Var]\r\nQ\r\n33\r\n") + c.divisore + "\r\nu\r\n");
        std::vector<GrandezzaOscillo> lista;
        std::vector<P> problemi;
        ASSERT_TRUE(ModOscillo::CaricaListaGrandezze(Percorso("list.ini"), 50, lista, problemi));
        if (c.fattore) {
            ASSERT_EQ(lista.size(), 1u) << c.divisore;
            EXPECT_FLOAT_EQ(lista[0].Fattore, *c.fattore) << c.divisore;
            EXPECT_TRUE(problemi.empty()) << c.divisore;
        } else {
            EXPECT_TRUE(lista.empty()) << c.divisore;
            ASSERT_EQ(problemi.size(), 1u) << c.divisore;
            EXPECT_EQ(problemi[0].motivo, c.motivo) << c.divisore;
        }
    }
}

TEST_F(LoggerFiles, TheInstalledFilesGiveEightReadableTraces) {
    std::vector<GrandezzaOscillo> lista;
    std::vector<ModOscillo::ProblemaGrandezza> problemi;
    ASSERT_TRUE(ModOscillo::CaricaListaGrandezze(SorgenteDati("lng/OsciList.ini"),
                                                 static_cast<int32_t>(ModBlck::Blocchi[BloccoMisure].Val.size()), lista,
                                                 problemi));
    EXPECT_TRUE(problemi.empty());
    const int32_t elementi = static_cast<int32_t>(ModBlck::Blocchi[BloccoMisure].Val.size());
    const auto [tracce, completo] =
        logger::TracceDaSetUp(ModOscillo::CaricaSetUpOscillo(SorgenteDati("lng/OsciSetUp.ini")), elementi);
    ASSERT_TRUE(completo);
    std::set<int32_t> colori, basi;
    for (TracciaOscillo t : tracce) {
        logger::LegaGrandezza(t, lista);
        EXPECT_FALSE(t.Nome.isEmpty()) << "quantity " << t.IdGrandezza << " is in the list";
        EXPECT_TRUE(t.Visibile);
        EXPECT_NE(t.Colore, 0) << "no trace is black on the black plot";
        colori.insert(t.Colore);
        basi.insert(t.OffsetPercento);
    }
    EXPECT_EQ(colori.size(), 8u);
    EXPECT_EQ(basi.size(), 8u);
    // Without the file the page shows the installed set-up's quantities, colours and baselines.
    const logger::Tracce base = logger::TracceIniziali();
    for (int k = 0; k < 8; ++k) {
        EXPECT_EQ(tracce[k].IdGrandezza, base[k].IdGrandezza);
        EXPECT_EQ(tracce[k].Colore, base[k].Colore);
        EXPECT_EQ(tracce[k].OffsetPercento, base[k].OffsetPercento);
    }
}

// ---- Table of samples

TEST_F(LoggerFiles, TheTableOfSamplesHasANamedHeaderAndRawIntegers) {
    std::vector<TracciaOscillo> t = Tracce();
    for (int k = 0; k < 8; ++k) t[k].Nome = QStringLiteral("Q%1").arg(k);
    const CampioniLogger c = {50, 1, -2, 3, 4, 5, 6, 7, 8, 100, 0, 0, 0, 0, 0, 0, 0, -12345};
    EXPECT_EQ(ModOscillo::IntestazioneCsv(t), QStringLiteral("Time,Q0,Q1,Q2,Q3,Q4,Q5,Q6,Q7"));
    EXPECT_EQ(ModOscillo::RigaCsv(c, 0), QStringLiteral("50,1,-2,3,4,5,6,7,8"));
    EXPECT_EQ(ModOscillo::RigaCsv(c, 1), QStringLiteral("100,0,0,0,0,0,0,0,-12345"));
    ASSERT_TRUE(ModOscillo::SalvaCsv(Percorso("t.csv"), c, t));
    EXPECT_EQ(LeggiFile(Percorso("t.csv")),
              QByteArray("Time,Q0,Q1,Q2,Q3,Q4,Q5,Q6,Q7\r\n50,1,-2,3,4,5,6,7,8\r\n100,0,0,0,0,0,0,0,-12345\r\n"));
}

}  // namespace
