// A configuration file whose write the communication process's death cuts, at every stage of the write:
// each section's frame and the store (PrjCom dies there, and again as the same exchange goes out through
// the one started in its place), and the read-back after the write (it dies once). The unit is served by
// ecusim, so that it outlives PrjCom as a real one does, and answers 60 ms late like a slow unit. The
// program lives through each stage; once connected again it says what the unit took of the file and offers
// to write it again, and Yes writes it whole: judged from the unit's own report.
#include "comm/FileNotices.h"
#include "link/IdentitaCentralina.h"
#include "pages/service/FrmFirmware.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <algorithm>
#include <iterator>

namespace {

using live::LiveUnit;
using Rapporto = std::map<QByteArray, QByteArray>;

// A section as the file's write sends it, and where the unit's report shows it.
struct Sezione {
    const char* header;
    uint8_t comando;
    const char* campo;   // the report's field
    int pezzo = -1;      // a map's chunk, by number
};
const Sezione Sezioni[] = {
    {"[BLK_2]", EcuScriviBlocco2, "b2"},          {"[BLK_3]", EcuScriviBlocco3, "b3"},
    {"[BLK_5]", EcuScriviParametriMappa, "params"}, {"[MAP_0]", EcuScriviMappa, "map", 0},
    {"[MAP_1]", EcuScriviMappa, "map", 1},        {"[MAP_2]", EcuScriviMappa, "map", 2},
    {"[MAP_3]", EcuScriviMappa, "map", 3},        {"[MAP_4]", EcuScriviMappa, "map", 4},
    {"[ADAT_0]", EcuScriviMappaObd, "obd", 0},    {"[ADAT_1]", EcuScriviMappaObd, "obd", 1},
    {"[ADAT_2]", EcuScriviMappaObd, "obd", 2},    {"[ADAT_3]", EcuScriviMappaObd, "obd", 3},
    {"[ADAT_4]", EcuScriviMappaObd, "obd", 4},    {"[RIT_COM]", EcuScriviBlocco6, "b6"},
    {"[COM_GAS]", EcuScriviBlocco8, "b8"},        {"[COM_RID]", EcuScriviBlocco7, "b7"},
    {"[COM_PRESS]", EcuScriviBlocco9, "b9"},      {"[EMULA_LAMBDA]", EcuScriviBlocco11, "b11"},
};
constexpr int NumeroSezioni = int(std::size(Sezioni));
constexpr int OffsetPezzo[] = {0x000, 0x06E, 0x0DC, 0x14A, 0x1B8};
constexpr int LunghezzaPezzo[] = {0x6E, 0x6E, 0x6E, 0x6E, 0x70};

// What the report shows of one section (a chunk: its share of the map's bytes).
QByteArray Valore(const Rapporto& r, const Sezione& s) {
    const QByteArray campo = r.count(s.campo) ? r.at(s.campo) : QByteArray();
    return s.pezzo < 0 ? campo : campo.mid(2 * OffsetPezzo[s.pezzo], 2 * LunghezzaPezzo[s.pezzo]);
}

// Every section as the report shows it (the live values aside, which move on their own).
std::vector<QByteArray> Valori(const Rapporto& r) {
    std::vector<QByteArray> v;
    for (const Sezione& s : Sezioni) v.push_back(Valore(r, s));
    return v;
}

// A saved file with the last data byte of every section that the write sends one higher (its checksum made
// good again): a file every section of which differs from the unit it was saved from.
QByteArray Cambiato(const QByteArray& salvato) {
    QList<QByteArray> righe = salvato.split('\n');
    for (qsizetype i = 0; i + 1 < righe.size(); ++i) {
        const QByteArray header = righe[i].trimmed();
        if (std::none_of(std::begin(Sezioni), std::end(Sezioni), [&](const Sezione& s) { return header == s.header; }))
            continue;
        QByteArray trama = QByteArray::fromHex(righe[i + 1].trimmed());
        trama[trama.size() - 2] = char(trama[trama.size() - 2] + 1);
        char somma = 0;
        for (qsizetype k = 0; k + 1 < trama.size(); ++k) somma = char(somma ^ trama[k]);
        trama[trama.size() - 1] = somma;
        righe[i + 1] = trama.toHex().toUpper() + "\r";
    }
    return righe.join('\n');
}

// Whether a request frame carries this write to the unit (a chunk: by its offset).
bool Porta(const ByteString& f, uint8_t comando, int pezzo) {
    if (f.size() <= 12 || uint8_t(f[2]) != LineaTrama || uint8_t(f[11]) != comando) return false;
    return pezzo < 0 || uint8_t(f[12]) == (OffsetPezzo[pezzo] & 0xFF);
}

// Connected, no request waiting, no reconnection due.
bool Fermo() {
    return ModMain::RichiestaPendente == RicNessuna && ModMain::StatoComunicazione == StatoConnesso &&
           ModMain::FlagCollegamentoPerso == 0;
}

// Idle again, the unit polled since request `da`: what a reconnection leaves to say is said at its first poll.
bool FermoELetta(const LiveUnit& unit, size_t da) { return Fermo() && unit.unitFrames(EcuLeggiBlocco1, da) > 0; }

// The program connected to a slow unit of its own, the file chosen on the service page ready.
class FileWriteCut : public ::testing::Test {
protected:
    void SetUp() override {
        unit.serveFromEcusim(0, {QStringLiteral("delayms=60")});
        unit.start();
        ASSERT_TRUE(unit.waitConnected(60));
        ASSERT_TRUE(unit.waitFor(Fermo, 30));
        // The unit saved to the file, then every section the write sends changed in the file.
        dialogs::setChooser([this](const dialogs::FileRequest&) { return file; });
        unit.mdi->frmFirmware->CmdSave_Click();
        ASSERT_TRUE(unit.waitFor(Fermo, 60));
        QFile salvato(file);
        ASSERT_TRUE(salvato.open(QIODevice::ReadOnly));
        unit.write("Kest/ConfigLPG/cliente.var", Cambiato(salvato.readAll()));
        prima = unit.unitReport();
        // The unit as the question about the file finds it, before any answer writes the file again.
        prompt::setPresenter([this](const prompt::Box& b) {
            if (b.buttons == prompt::Buttons::YesNo) allaDomanda = unit.unitReport();
            return unit.prompts->next(b);
        });
    }
    void TearDown() override {
        dialogs::setChooser(nullptr);
        ModPipe::OsservatoreRichieste = nullptr;
    }

    // Opens the file on the service page and runs the program until it is connected again with nothing
    // left to do; PrjCom is killed as each frame that `uccidi` picks goes out.
    void Apri(const std::function<bool(const ByteString&)>& uccidi) {
        const size_t da = unit.requests.size();
        ModPipe::OsservatoreRichieste = [this, uccidi](const ByteString& f) {
            unit.requests.push_back(f);
            if (uccidi(f)) {
                ++uccisioni;
                LiveUnit::killPrjCom();
            }
        };
        unit.mdi->frmFirmware->CmdApriTutto_Click();
        ASSERT_TRUE(unit.waitFor([&] { return FermoELetta(unit, da); }, 300)) << Boxes();
        ModPipe::OsservatoreRichieste = nullptr;
    }

    std::vector<prompt::Box> Domande() const {
        std::vector<prompt::Box> d;
        for (const prompt::Box& b : unit.prompts->shown)
            if (b.buttons == prompt::Buttons::YesNo) d.push_back(b);
        return d;
    }
    std::string Boxes() const {
        std::string testi;
        for (const prompt::Box& b : unit.prompts->shown) testi += "[" + b.text.toStdString() + "]\n";
        return testi;
    }

    LiveUnit unit{live::Clock::Virtual};
    const QString file = unit.path("Kest/ConfigLPG/cliente.var");
    Rapporto prima, allaDomanda;
    int uccisioni = 0;
};

// PrjCom dies as one section, or the store, goes out, and again as it goes out once more through the
// process started in its place: the write is cut there for good.
class FileWriteCutAt : public FileWriteCut, public ::testing::WithParamInterface<int> {};

TEST_P(FileWriteCutAt, WhatTheUnitTookIsSaidAndYesWritesTheFileWhole) {
    const int stadio = GetParam();
    const bool memorizza = stadio == NumeroSezioni;
    const uint8_t comando = memorizza ? uint8_t(EcuMemorizza) : Sezioni[stadio].comando;
    const int pezzo = memorizza ? -1 : Sezioni[stadio].pezzo;
    unit.prompts->answers = {prompt::Answer::Yes};
    ASSERT_NO_FATAL_FAILURE(Apri([&](const ByteString& f) { return uccisioni < 2 && Porta(f, comando, pezzo); }));
    ASSERT_EQ(uccisioni, 2);

    // One question, naming the file and what became of it.
    const std::vector<prompt::Box> domande = Domande();
    ASSERT_EQ(domande.size(), 1u) << Boxes();
    const QString testo = domande[0].text;
    EXPECT_EQ(domande[0].predefinita, prompt::Answer::Yes);
    EXPECT_TRUE(testo.contains(QStringLiteral("cliente.var"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("communication program stopped"))) << testo.toStdString();
    using FileNotices::Testo;
    const Testo esito = stadio == 0 ? Testo::NienteScritto : memorizza ? Testo::NonMemorizzato : Testo::ScrittoInParte;
    EXPECT_TRUE(testo.contains(FileNotices::Messaggio(esito))) << testo.toStdString();
    if (esito == Testo::ScrittoInParte) {
        std::vector<std::string> nonScritte;
        for (int i = stadio; i < NumeroSezioni; ++i) nonScritte.push_back(Sezioni[i].header);
        EXPECT_TRUE(testo.contains(ConfigFile::NomiSezioni(nonScritte).join(QStringLiteral(", ")))) << testo.toStdString();
    }

    // The unit: the file written whole and stored after Yes; at the question, the sections before the cut
    // were the file's, the others still what the unit held before.
    const Rapporto dopo = unit.unitReport();
    for (int i = 0; i < NumeroSezioni; ++i) {
        const Sezione& s = Sezioni[i];
        SCOPED_TRACE(s.header);
        EXPECT_NE(Valore(dopo, s), Valore(prima, s)) << "the file changes every section";
        EXPECT_EQ(Valore(allaDomanda, s), Valore(i < stadio ? dopo : prima, s));
    }
    unit.control("restart=1");
    EXPECT_EQ(Valori(unit.unitReport()), Valori(dopo)) << "stored: the unit holds the file after it is switched off and on";
    EXPECT_TRUE(unit.mdi->LoadedFile.contains(QStringLiteral("cliente.var")));
}

INSTANTIATE_TEST_SUITE_P(EveryStage, FileWriteCutAt, ::testing::Range(0, NumeroSezioni + 1),
                         [](const ::testing::TestParamInfo<int>& i) {
                             if (i.param == NumeroSezioni) return std::string("TheStore");
                             std::string nome = Sezioni[i.param].header;
                             nome.erase(std::remove_if(nome.begin(), nome.end(), [](char c) { return !std::isalnum(c); }),
                                        nome.end());
                             return nome;
                         });

// PrjCom dies once while the reconnection after the write reads the unit back: the file was written whole
// and stored, and the notice that says PrjCom stopped says so too; nothing is asked.
TEST_F(FileWriteCut, ThePrjComStoppingAsTheUnitIsReadBackLeavesTheFileWrittenAndSaysSo) {
    bool memorizzato = false;
    int lettureDopo = 0;
    ASSERT_NO_FATAL_FAILURE(Apri([&](const ByteString& f) {
        if (Porta(f, EcuMemorizza, -1)) memorizzato = true;
        const bool lettura = memorizzato && f.size() > 11 && uint8_t(f[2]) == LineaTrama;
        return lettura && ++lettureDopo == 4 && uccisioni == 0;
    }));
    ASSERT_EQ(uccisioni, 1);
    EXPECT_TRUE(Domande().empty()) << Boxes();
    ASSERT_FALSE(unit.prompts->notices.empty());
    const QString detto = unit.prompts->notices.back().text;
    EXPECT_TRUE(detto.contains(QStringLiteral("communication program stopped"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(FileNotices::Messaggio(FileNotices::Testo::ScrittoComunque).arg(QDir::toNativeSeparators(file))))
        << detto.toStdString();
    const Rapporto dopo = unit.unitReport();
    for (const Sezione& s : Sezioni) EXPECT_NE(Valore(dopo, s), Valore(prima, s)) << s.header;
    unit.control("restart=1");
    EXPECT_EQ(Valori(unit.unitReport()), Valori(dopo)) << "stored";
}

// Another car's unit, as the program finds it on the cable: other production data, a CNG installation.
const QByteArray AltraAuto = "production=77:5:12:10";
const QString AltraDescritta = QStringLiteral("serial number 77 of batch 5");
const QString PropriaDescritta = QStringLiteral("serial number 1234 of batch 42");

// Whether a request frame is the unit's identification read (the first a unit is asked who it is with).
bool LetturaIdentita(const ByteString& f) {
    return f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == EcuLeggiIdentificazione;
}

// The file's write cut at the third map chunk, for good: the unit falls silent there for 20 s, or PrjCom dies there
// and again as the unit is asked who it is before the write goes on. Once connected again the question offers to
// write the file again; while it is up, another car's unit comes onto the same cable (the unit's own data changed
// through its input). Yes writes nothing into that unit: right before the write the unit on the cable is asked who
// it is, and the notice names the unit that answered and says the file was not written.
class FileWrittenAgain : public FileWriteCut, public ::testing::WithParamInterface<bool> {};

TEST_P(FileWrittenAgain, GoesOnlyIntoTheUnitItBeganOn) {
    const bool silenzio = GetParam();
    Rapporto scambiata;
    prompt::setPresenter([&](const prompt::Box& b) {
        if (b.buttons != prompt::Buttons::YesNo) return unit.prompts->next(b);
        unit.prompts->shown.push_back(b);
        allaDomanda = unit.unitReport();
        unit.control(AltraAuto + ",install=cng");
        scambiata = unit.unitReport();
        return prompt::Answer::Yes;
    });
    int pezzi = 0;
    double zittita = -1;
    if (silenzio) unit.control("silent=13:3");
    const auto riprende = unit.every(100, [&] {
        if (zittita >= 0 && ModGlobFunct::TempoAttuale_usec() - zittita > 20e6) {
            zittita = -1;
            unit.control("silent=off");
        }
    });
    const auto detto = [&] {
        return Fermo() && std::any_of(unit.prompts->shown.begin(), unit.prompts->shown.end(), [](const prompt::Box& b) {
                   return b.text.contains(QStringLiteral("was not written"));
               });
    };
    const size_t da = unit.requests.size();
    ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
        unit.requests.push_back(f);
        if (Porta(f, EcuScriviMappa, -1) && ++pezzi == 3) {
            if (silenzio) {
                zittita = ModGlobFunct::TempoAttuale_usec();
            } else {
                ++uccisioni;
                LiveUnit::killPrjCom();
            }
        } else if (!silenzio && uccisioni == 1 && LetturaIdentita(f)) {
            ++uccisioni;
            LiveUnit::killPrjCom();
        }
    };
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    ASSERT_TRUE(unit.waitFor(detto, 600)) << Boxes();
    ModPipe::OsservatoreRichieste = nullptr;
    ASSERT_EQ(Domande().size(), 1u) << Boxes();
    ASSERT_EQ(scambiata.count("b5"), 1u);

    EXPECT_EQ(Valori(unit.unitReport()), Valori(scambiata)) << "the other car's unit was written";
    EXPECT_GT(unit.unitFrames(EcuLeggiIdentificazione, da), 0u);
    EXPECT_EQ(ModBlck::Blocchi[BloccoProduzione].Val[0], 77) << "the pages show the unit on the cable";
    EXPECT_FALSE(unit.mdi->LoadedFile.contains(QStringLiteral("cliente.var")));
    const QString detta = unit.prompts->shown.back().text;
    EXPECT_TRUE(detta.contains(QStringLiteral("\"%1\" was not written").arg(QDir::toNativeSeparators(file))))
        << detta.toStdString();
    EXPECT_TRUE(detta.contains(AltraDescritta)) << detta.toStdString();
    EXPECT_TRUE(detta.contains(PropriaDescritta)) << detta.toStdString();
}

INSTANTIATE_TEST_SUITE_P(CutForGood, FileWrittenAgain, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& i) {
                             return std::string(i.param ? "TheUnitSilent" : "PrjComKilledTwice");
                         });

// PrjCom killed at the third map chunk as a power dip resets the unit there (it is back on what it last stored): the
// write goes on through the PrjCom started in its place, but from its first section again, so the unit ends up with
// the file whole and stored, never a mix of the file and its old settings; and the notice says so.
TEST_F(FileWriteCut, AWriteResumedOnAUnitThatResetStoresTheFileWhole) {
    unit.control("reset=13:3");
    ASSERT_NO_FATAL_FAILURE(Apri([&](const ByteString& f) { return uccisioni == 0 && Porta(f, EcuScriviMappa, 2); }));
    ASSERT_EQ(uccisioni, 1);
    EXPECT_TRUE(Domande().empty()) << Boxes();
    const Rapporto dopo = unit.unitReport();
    for (const Sezione& s : Sezioni) EXPECT_NE(Valore(dopo, s), Valore(prima, s)) << s.header << " is not the file's";
    unit.control("restart=1");
    EXPECT_EQ(Valori(unit.unitReport()), Valori(dopo)) << "stored";
    ASSERT_FALSE(unit.prompts->notices.empty()) << Boxes();
    const QString detto = unit.prompts->notices.back().text;
    EXPECT_TRUE(detto.contains(FileNotices::Messaggio(FileNotices::Testo::ScrittoComunque).arg(QDir::toNativeSeparators(file))))
        << detto.toStdString();
}

// What the notice says of the store follows what the unit confirmed. The unit resets at the third map chunk while
// PrjCom goes on (nothing tells the program), the write ends with the store confirmed, and PrjCom dies as the unit is
// read back: the unit holds a stored mix, and the question says it is stored. Another car's unit found after the
// first confirmed every section and the store: the first holds the file whole and stored.
TEST_F(FileWriteCut, WhetherTheNoticeSaysStoredFollowsTheStoreTheUnitConfirmed) {
    unit.control("reset=13:3");
    bool memorizzato = false;
    int lettureDopo = 0;
    ASSERT_NO_FATAL_FAILURE(Apri([&](const ByteString& f) {
        if (Porta(f, EcuMemorizza, -1)) memorizzato = true;
        return memorizzato && f.size() > 11 && uint8_t(f[2]) == LineaTrama && ++lettureDopo == 4 && uccisioni == 0;
    }));
    ASSERT_EQ(Domande().size(), 1u) << Boxes();
    const QString domanda = Domande()[0].text;
    EXPECT_TRUE(domanda.contains(FileNotices::Messaggio(FileNotices::Testo::ScrittoInParteMemorizzato))) << domanda.toStdString();
    EXPECT_FALSE(domanda.contains(QStringLiteral("not yet stored"))) << domanda.toStdString();
    const Rapporto misto = unit.unitReport();
    unit.control("restart=1");
    EXPECT_EQ(Valori(unit.unitReport()), Valori(misto)) << "the unit stored the mix it holds";
}

TEST_F(FileWriteCut, AnotherUnitFoundAfterTheFirstConfirmedEverythingLeavesTheFirstNamedWholeAndStored) {
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QString::fromLatin1(AltraAuto), QStringLiteral("delayms=60")}));
    unit.plugIn(0);
    const Rapporto altra = unit.unitReport(1);
    bool memorizzato = false;
    ASSERT_NO_FATAL_FAILURE(Apri([&](const ByteString& f) {
        if (Porta(f, EcuMemorizza, -1)) memorizzato = true;
        const bool modo = memorizzato && f.size() > 2 && uint8_t(f[2]) == LineaImpostaModo;
        if (!modo || uccisioni > 0) return false;
        unit.plugIn(1);
        return true;
    }));
    ASSERT_EQ(uccisioni, 1);
    EXPECT_EQ(Valori(unit.unitReport(1)), Valori(altra)) << "the other car's unit was written";
    const Rapporto dopo = unit.unitReport(0);
    for (const Sezione& s : Sezioni) EXPECT_NE(Valore(dopo, s), Valore(prima, s)) << s.header;
    EXPECT_TRUE(Domande().empty()) << Boxes();
    ASSERT_FALSE(unit.prompts->notices.empty()) << Boxes();
    const QString detto = unit.prompts->notices.back().text;
    EXPECT_TRUE(detto.contains(QStringLiteral("was written whole to the control unit ") + PropriaDescritta)) << detto.toStdString();
    EXPECT_TRUE(detto.contains(AltraDescritta)) << detto.toStdString();
    EXPECT_FALSE(detto.contains(QStringLiteral("may hold part"))) << detto.toStdString();
}

// A file's write cut, and the program ending before anything else said so: what the unit may hold of the file is
// said first, in a box the installer closes, with what switching the unit off brings back since nothing was stored;
// nothing is offered. The window closed while the program looks for the unit, which fell silent at the third map
// chunk; or another car's unit with newer firmware found after PrjCom died there, which closes the program.
class CutWriteAtTheEnd : public FileWriteCut, public ::testing::WithParamInterface<bool> {};

TEST_P(CutWriteAtTheEnd, IsSaidBeforeTheProgramEnds) {
    const bool altra = GetParam();
    unit.prompts->shown.clear();
    unit.prompts->notices.clear();
    if (altra) {
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QString::fromLatin1(AltraAuto), QStringLiteral("stamp=newer"),
                                                         QStringLiteral("delayms=60")}));
        unit.plugIn(0);
    } else {
        unit.control("silent=13:3");
    }
    int pezzi = 0;
    ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
        unit.requests.push_back(f);
        if (!Porta(f, EcuScriviMappa, -1) || ++pezzi != 3 || !altra) return;
        unit.plugIn(1);
        LiveUnit::killPrjCom();
    };
    const auto chiude = unit.every(100, [&] {
        if (!altra && pezzi >= 3 && ModMain::RicercaInCorso && ModMain::FlagUscita == 0) unit.mdi->close();
    });
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    ASSERT_TRUE(unit.waitFor([&] { return ModMain::StatoComunicazione == StatoUscita && !unit.mdi->isVisible(); }, 300))
        << Boxes();
    ModPipe::OsservatoreRichieste = nullptr;

    EXPECT_TRUE(Domande().empty()) << Boxes();
    const auto& avvisi = unit.prompts->notices;
    const auto detto = std::find_if(unit.prompts->shown.begin(), unit.prompts->shown.end(), [&](const prompt::Box& b) {
        return b.text.contains(QStringLiteral("cliente.var")) &&
               std::none_of(avvisi.begin(), avvisi.end(), [&](const prompt::Box& a) { return a.text == b.text; });
    });
    ASSERT_NE(detto, unit.prompts->shown.end()) << "no box the installer closes said it\n" << Boxes();
    const QString testo = detto->text;
    EXPECT_TRUE(testo.contains(QStringLiteral("may hold part of it"))) << testo.toStdString();
    EXPECT_TRUE(testo.contains(FileNotices::Messaggio(FileNotices::Testo::FineNonMemorizzato))) << testo.toStdString();
    if (altra) {
        EXPECT_TRUE(testo.contains(AltraDescritta) && testo.contains(PropriaDescritta)) << testo.toStdString();
        // Said before the box that closes the program for the newer firmware.
        const auto chiusura = std::find_if(unit.prompts->shown.begin(), unit.prompts->shown.end(),
                                           [](const prompt::Box& b) { return b.text.contains(Lingue.Voce(39)); });
        ASSERT_NE(chiusura, unit.prompts->shown.end()) << Boxes();
        EXPECT_LT(detto, chiusura) << Boxes();
    }
}

INSTANTIATE_TEST_SUITE_P(Ending, CutWriteAtTheEnd, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
    return std::string(i.param ? "AnotherUnitWithNewerFirmware" : "ClosedWhileLookingForTheUnit");
});

// The question over the main window, in English and Italian, at 1024 x 768 and 1920 x 1080. Run by hand,
// under a display server as the program runs:
//   CONFIG_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/asan_tests --gtest_filter='*FileWriteCutShots*'
TEST(FileWriteCutShots, TheQuestionOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("CONFIG_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set CONFIG_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    live::FotografaBoxInOgniLinguaEMisura(dir, QStringLiteral("box-file-write-cut"), QStringLiteral("cliente.var"),
                                          [](LiveUnit& unit) {
                                              const QString file = unit.path("Kest/ConfigLPG/cliente.var");
                                              ASSERT_TRUE(QFile::copy(unit.path("lng/selvo.xar"), file));
                                              dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
                                              int uccisioni = 0;
                                              const size_t da = unit.requests.size();
                                              ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
                                                  unit.requests.push_back(f);
                                                  if (uccisioni < 2 && Porta(f, EcuScriviMappa, 2)) {
                                                      ++uccisioni;
                                                      LiveUnit::killPrjCom();
                                                  }
                                              };
                                              unit.mdi->frmFirmware->CmdApriTutto_Click();
                                              EXPECT_TRUE(unit.waitFor([&] { return FermoELetta(unit, da); }, 300));
                                              ModPipe::OsservatoreRichieste = nullptr;
                                              dialogs::setChooser(nullptr);
                                          });
}

// The notice of a file offered again and kept from another car's unit on the cable, and the box of a cut write said
// as the program ends (closed while it looks for the unit), over the main window, in English and Italian, at
// 1024 x 768 and 1920 x 1080. Run by hand, under a display server as the program runs:
//   CONFIG_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/asan_tests --gtest_filter='*FileWriteCutShots*'
TEST(FileWriteCutShots, TheFileKeptFromAnotherUnitAndTheBoxAtTheEnd) {
    const QString dir = qEnvironmentVariable("CONFIG_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set CONFIG_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const QSize finestra : {QSize(1024, 740), QSize(1920, 1050)}) {
            for (const bool fine : {false, true}) {
                LiveUnit unit(live::Clock::Virtual);
                ASSERT_NO_FATAL_FAILURE(live::ConnectedInLanguage(unit, lingua, finestra));
                ui::installNoticePresenter();
                const QString file = unit.path("Kest/ConfigLPG/cliente.var");
                ASSERT_TRUE(QFile::copy(unit.path("lng/selvo.xar"), file));
                dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
                const QString foto = QStringLiteral("%1/%2-%3x%4-%5.png")
                                         .arg(dir, QLatin1String(fine ? "box-file-cut-at-the-end" : "notice-file-kept-from-another-unit"))
                                         .arg(finestra.width())
                                         .arg(finestra.height())
                                         .arg(lingua ? "it" : "en");
                int pezzi = 0, uccisioni = 0;
                if (fine) unit.control("silent=13:3");
                ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
                    if (!fine && Porta(f, EcuScriviMappa, 2) && ++pezzi <= 2) {
                        ++uccisioni;
                        LiveUnit::killPrjCom();
                    }
                    if (fine && Porta(f, EcuScriviMappa, -1)) ++pezzi;
                };
                bool fotografata = false;
                auto box = fake::FotografaBox([&](const QMessageBox& b) {
                    if (!b.text().contains(QStringLiteral("cliente.var"))) return fake::RispostaBox{{}, QMessageBox::Cancel};
                    if (fine) {
                        fotografata = true;
                        return fake::RispostaBox{foto, QMessageBox::Ok};
                    }
                    unit.control(AltraAuto + ",install=cng");
                    return fake::RispostaBox{{}, QMessageBox::Yes};
                });
                const auto chiude = unit.every(100, [&] {
                    if (fine && pezzi >= 3 && ModMain::RicercaInCorso && ModMain::FlagUscita == 0) unit.mdi->close();
                });
                unit.mdi->SelezioneScheda(PaginaServizio);
                unit.mdi->frmFirmware->CmdApriTutto_Click();
                if (fine) {
                    EXPECT_TRUE(unit.waitFor([&] { return fotografata; }, 300)) << foto.toStdString();
                } else {
                    ASSERT_TRUE(unit.waitFor([&] { return ModBlck::Blocchi[BloccoProduzione].Val[0] == 77 && Fermo() &&
                                                          ui::noticeOpen(ModPipe::ChiaveAvvisoRiavvio()); }, 300));
                    ASSERT_NO_FATAL_FAILURE(live::FotografaSchermoConAvvisi(unit, QGuiApplication::primaryScreen()->size(), foto));
                }
                box.reset();
                ModPipe::OsservatoreRichieste = nullptr;
                dialogs::setChooser(nullptr);
                prompt::setPresenter(nullptr);
                prompt::setNotifier(nullptr);
            }
        }
    }
}

}  // namespace
