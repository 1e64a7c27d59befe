// The program's transactions through the real PrjCom process with the simulated unit inside it:
// connection reads, block edits, maps, changeover, block-3 sequence, error clearing, store across a
// restart, and every line fault of the unit ending in the documented outcome without a hang.
#include "PrjComFixture.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "sim/Elements.h"
#include <QFile>
#include <QTemporaryDir>
#include <fstream>
#include <thread>

using namespace prjcomtest;
namespace el = sim;

namespace {
// Runs a child process with a simulated unit inside it and checks what comes back over the pipe. A
// fixture test typically calls start() with options, opens a port, then uses ModBlck's block and
// map calls or raw commands through unit() and send(). Results stay in shared state: decoded
// elements in ModBlck::Blocchi, the link's answer in ModPipe's Risposta fields, a lost link in
// ModMain::FlagCollegamentoPerso. Order matters: a block is read before it is edited, and read
// again before the unit's values are judged.
constexpr int kLive = 1, kStato = 2, kConfig = 3, kErrors = 4, kProduction = 5;

// Strips the five header bytes and the closing checksum, so a 44-byte reply gives 38 bytes of
// data. The length is tested first because size() - 6 is unsigned and would wrap on a shorter or
// empty reply.
ByteString dataOf(const ByteString& reply) {
    return reply.size() >= 6 ? reply.substr(5, reply.size() - 6) : ByteString();
}
}  // namespace

TEST_F(PrjComTest, AConnectionReadsTheIdentificationEveryBlockAndBothMaps) {
    start();
    ASSERT_TRUE(openPort(0)) << "the installed unit answers within PrjCom's wait";
    EXPECT_EQ(ModPipe::RispostaPorta, 0);

    ModMain::PathFlash = QStringLiteral(ROOT_DIR "/bin/Flash.ini");
    const ByteString image = ModMain::CaricaImmagineFirmware(QStringLiteral(ROOT_DIR "/bin/Tessil560.frh"));
    // Asserted before the comparison because dataOf gives an empty string for a missing reply,
    // which would equal an empty image.
    ASSERT_EQ(image.size(), 38u);
    EXPECT_EQ(dataOf(unit(EcuLeggiIdentificazione)), image) << "the version check passes";

    for (int block = 0; block < 12; ++block) EXPECT_EQ(ModBlck::LeggiBlocco(block), EsitoOk) << block;
    Mappa map{}, obd{};
    ParametriMappaT params{};
    EXPECT_EQ(ModBlck::LeggiMappa(map, params), EsitoOk);
    EXPECT_EQ(ModBlck::LeggiMappaObd(obd), EsitoOk);
    EXPECT_NE(map, Mappa{}) << "a plausible unit has a correction map";
    EXPECT_EQ(params[0], 8);
    EXPECT_EQ(params[1], 21);

    // A plausible four-cylinder LPG unit with the engine idling.
    EXPECT_EQ(value(kConfig, el::b3::NumCilindri), 4);
    EXPECT_EQ(value(kConfig, el::b3::OpzioniConfigurazione) & el::b3::BitTipoCarburante, 0);
    // Decoding block 1 turns the engine's period into rpm with a constant that depends on
    // cylinders and coils. The loop above decoded block 1 before block 3 had arrived, so it is
    // read again once the constant is refreshed.
    ModBlck::AggiornaCostanteGiri();
    ASSERT_EQ(ModBlck::LeggiBlocco(kLive), EsitoOk);
    EXPECT_NEAR(value(kLive, el::b1::Giri), 800, 60);
    EXPECT_EQ(value(kLive, el::b1::StatoEcu) & el::b1::BitChiave, el::b1::BitChiave);
    EXPECT_GT(value(kLive, el::b1::TempoInjBenzina(0)), 1000);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
    EXPECT_TRUE(prompts->shown.empty());
}

TEST_F(PrjComTest, ABlockThreeEditIsReadBack) {
    start();
    ASSERT_TRUE(openPort(0));
    ASSERT_EQ(ModBlck::LeggiBlocco(kConfig), EsitoOk);
    ModBlck::ApplicaModifiche(ModBlck::Blocchi[kConfig], {{40, el::b3::TemperaturaCommutazione, 0},
                                                          {1, el::b3::OpzioniConfigurazione, el::b3::BitNoFiloRpm}});
    ASSERT_TRUE(writeBlock(kConfig, EcuScriviBlocco3));
    // Zeroing the program's copy makes sure that the values checked below come from the unit's
    // reply and not from the edit.
    ModBlck::Blocchi[kConfig].Val.assign(ModBlck::Blocchi[kConfig].Val.size(), 0);
    ASSERT_EQ(ModBlck::LeggiBlocco(kConfig), EsitoOk);
    EXPECT_EQ(value(kConfig, el::b3::TemperaturaCommutazione), 40);
    EXPECT_EQ(value(kConfig, el::b3::OpzioniConfigurazione) & el::b3::BitNoFiloRpm, el::b3::BitNoFiloRpm);
    EXPECT_EQ(value(kConfig, el::b3::NumCilindri), 4) << "the rest of the block is untouched";
}

TEST_F(PrjComTest, MapsAreWrittenOnlyWhereChangedAndReadBackEqual) {
    start();
    ASSERT_TRUE(openPort(0));
    Mappa unitMap{}, obd{};
    ParametriMappaT params{};
    ASSERT_EQ(ModBlck::LeggiMappa(unitMap, params), EsitoOk);
    ASSERT_EQ(ModBlck::LeggiMappaObd(obd), EsitoOk);

    // The unit's chunk 3 differs from what the program believes it holds; the write changes only
    // chunks 1 and 4 and the parameters, so the unit's chunk 3 must survive it.
    ByteString chunk3(110, '\x11');
    // Sent as a raw command, so unitMap keeps the earlier values: offset 330 is 0x014A, low byte
    // first as 4A 01, then the length and the data.
    ASSERT_FALSE(unit(EcuScriviMappa, ByteString{char(330 & 0xFF), char(330 >> 8), char(110)} + chunk3).empty());
    const Mappa old = unitMap;
    const ParametriMappaT oldParams = params;
    Mappa edited = unitMap;
    // The offset runs down the rows first, as column * 23 + row: 5 * 23 + 0 = 115. Chunks start
    // every 110 bytes, so chunk 1 covers 110 to 219.
    edited[0][5] = 0x7F;     // offset 115: chunk 1
    edited[22][23] = 0x80;   // offset 551: chunk 4
    ParametriMappaT editedParams = params;
    editedParams[11] = 18;
    ASSERT_TRUE(ModBlck::ScriviMappa(edited, old, editedParams, oldParams));

    Mappa back{};
    ParametriMappaT backParams{};
    ASSERT_EQ(ModBlck::LeggiMappa(back, backParams), EsitoOk);
    EXPECT_EQ(back[0][5], 0x7F);
    EXPECT_EQ(back[22][23], 0x80);
    EXPECT_EQ(backParams, editedParams);
    // k % 23 is the row and k / 23 the column. A write that sent the whole map would have put the
    // earlier values back over the 0x11 bytes.
    for (int k = 330; k < 440; ++k) EXPECT_EQ(back[k % 23][k / 23], 0x11) << "unchanged chunk 3 not written";
    for (int k = 0; k < 330; ++k) EXPECT_EQ(back[k % 23][k / 23], edited[k % 23][k / 23]) << k;

    Mappa obdEdited = obd;
    obdEdited[10][10] = 0x33;
    ASSERT_TRUE(ModBlck::ScriviMappaObd(obdEdited, obd));
    Mappa obdBack{};
    ASSERT_EQ(ModBlck::LeggiMappaObd(obdBack), EsitoOk);
    EXPECT_EQ(obdBack, obdEdited);
}

TEST_F(PrjComTest, AChangeoverGoesToGasAndBack) {
    start();
    ASSERT_TRUE(openPort(0));
    for (int block : {kLive, kStato, kConfig}) ASSERT_EQ(ModBlck::LeggiBlocco(block), EsitoOk);
    const int32_t modeBefore = ModPipe::RispostaModo;
    ModBlck::PauseScale = 0.5;   // the unit changes over in about a second; half the pauses still see it

    // The same call goes both ways: from petrol it selects gas, and its second use below returns
    // to petrol.
    ASSERT_TRUE(ModBlck::EseguiCommutazione());
    ASSERT_EQ(ModBlck::LeggiBlocco(kStato), EsitoOk);
    EXPECT_EQ(value(kStato, el::b2::SelezioneCarburante), el::b2::Gas);
    // The selection is only the request; the fuel in use follows after the unit's phases, so both
    // are checked.
    EXPECT_EQ(value(kStato, el::b2::CarburanteAttivo), el::b2::Gas);
    // With this bit left set the unit would go on ignoring its dashboard switch.
    EXPECT_EQ(value(kStato, el::b2::OpzioniFunzionamento) & el::b2::BitModoSlaveMaster, 0) << "the bit was put back";
    EXPECT_EQ(ModPipe::RispostaModo, modeBefore);

    ASSERT_TRUE(ModBlck::EseguiCommutazione());
    ASSERT_EQ(ModBlck::LeggiBlocco(kStato), EsitoOk);
    EXPECT_EQ(value(kStato, el::b2::CarburanteAttivo), el::b2::Benzina);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
}

TEST_F(PrjComTest, TheBlockThreeSequenceMovesInjectorsThroughTheUnitsStates) {
    start(QStringLiteral("fuel=gas"));
    ASSERT_TRUE(openPort(0));
    for (int block : {kLive, kStato, kConfig}) ASSERT_EQ(ModBlck::LeggiBlocco(block), EsitoOk);
    ASSERT_EQ(value(kStato, el::b2::CarburanteAttivo), el::b2::Gas);
    const int k = el::b3::StatoIniettore(3);
    // EseguiSequenzaBlocco3 takes its job from three globals, so they must be set before each
    // call. In the calls below type 1 moves the one injector given by index, while type 2 works
    // from Blocco3Preparato with a cylinder count of 6.
    auto sequence = [](uint8_t type, uint8_t index, int16_t mode) {
        ModBlck::SequenzaTipo = type;
        ModBlck::SequenzaIndice = index;
        ModBlck::SequenzaModo = mode;
        return ModBlck::EseguiSequenzaBlocco3();
    };

    ASSERT_TRUE(sequence(1, 3, 0));
    EXPECT_EQ(value(kConfig, k), 0);
    // Off to mode 4 goes 0, 1, 2, waits for the unit to report 3, then writes 4.
    ASSERT_TRUE(sequence(1, 3, 4));
    EXPECT_EQ(value(kConfig, k), 4);

    // Six cylinders: injectors 4 and 5 go 0 -> 1 -> 2 in passes, then the unit moves them to 3.
    ModBlck::Blocco3Preparato = ModBlck::Blocchi[kConfig];
    ModBlck::Blocco3Preparato.Val[el::b3::NumCilindri] = 6;
    ASSERT_TRUE(sequence(2, 6, 3));
    EXPECT_EQ(value(kConfig, el::b3::NumCilindri), 6);
    // The unit takes the last step to 3 on its own, after a delay of less than a second, hence the
    // pause and the fresh read of the block.
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
    ASSERT_EQ(ModBlck::LeggiBlocco(kConfig), EsitoOk);
    EXPECT_EQ(value(kConfig, el::b3::StatoIniettore(4)), 3);
    EXPECT_EQ(value(kConfig, el::b3::StatoIniettore(5)), 3);
    EXPECT_EQ(value(kConfig, el::b3::StatoIniettore(6)), 0);
}

TEST_F(PrjComTest, ClearingTheErrorsEmptiesTheMemoryOnceTheFaultIsGone) {
    QTemporaryDir dir;
    const QString control = dir.filePath(QStringLiteral("control"));
    QFile(control).open(QIODevice::WriteOnly);
    start(QStringLiteral("error=5:1,control=") + control);
    ASSERT_TRUE(openPort(0));
    ASSERT_EQ(ModBlck::LeggiBlocco(kErrors), EsitoOk);
    // Element n holds error n as it is now and element 32 + n its stored copy, so error 5 shows in
    // elements 5 and 37.
    EXPECT_EQ(value(kErrors, 5), 1);
    EXPECT_EQ(value(kErrors, 32 + 5), 1);

    ModBlck::PauseScale = 0.1;
    // Still present: clearing stores it again at once.
    ASSERT_TRUE(ModBlck::CancellaErrori());
    // No read of block 4 comes in between: the check relies on CancellaErrori leaving a fresh copy
    // in Blocchi.
    EXPECT_EQ(value(kErrors, 32 + 5), 1);

    // The temporary stream is closed at the end of the statement, so the line is in the file
    // before the next clearing starts.
    std::ofstream(control.toStdString(), std::ios::app) << "error=5:0\n";
    ASSERT_TRUE(ModBlck::CancellaErrori());
    EXPECT_EQ(value(kErrors, 5), 0);
    EXPECT_EQ(value(kErrors, 32 + 5), 0);
}

TEST_F(PrjComTest, WhatWasStoredSurvivesARestartOfTheUnitAndTheRestDoesNot) {
    QTemporaryDir dir;
    const QString options = QStringLiteral("state=") + dir.filePath(QStringLiteral("unit.state"));
    start(options);
    ASSERT_TRUE(openPort(0));
    ASSERT_EQ(ModBlck::LeggiBlocco(kProduction), EsitoOk);
    ModBlck::Blocchi[kProduction].Val[0] = 9876;
    ASSERT_TRUE(writeBlock(kProduction, EcuScriviBlocco5));
    // The store comes between the two writes: block 5 was changed before it and is kept, block 3
    // is changed after it and lasts only until the unit stops.
    ASSERT_TRUE(store());
    ASSERT_EQ(ModBlck::LeggiBlocco(kConfig), EsitoOk);
    ModBlck::Blocchi[kConfig].Val[el::b3::TemperaturaCommutazione] = 50;
    ASSERT_TRUE(writeBlock(kConfig, EcuScriviBlocco3));   // not stored
    stop();

    start(options);
    ASSERT_TRUE(openPort(0));
    // Blocchi outlives the process and still holds 9876 and 50 from the first run, so without
    // these reads the checks would say nothing about the unit.
    ASSERT_EQ(ModBlck::LeggiBlocco(kProduction), EsitoOk);
    ASSERT_EQ(ModBlck::LeggiBlocco(kConfig), EsitoOk);
    EXPECT_EQ(value(kProduction, 0), 9876);
    EXPECT_NE(value(kConfig, el::b3::TemperaturaCommutazione), 50);
}

TEST_F(PrjComTest, TheStoreNeedsTheLongWait) {
    // Without the long wait the store outlasts PrjCom's normal wait: the unit seems silent.
    start();
    ASSERT_TRUE(openPort(0));
    EXPECT_TRUE(unit(EcuMemorizza).empty());
    EXPECT_EQ(ModPipe::RispostaStato, 0);
}

// ---- Line faults of the unit, each through a fresh PrjCom. Request 1 is the identification read
// of LineaApriPorta; requests 2, 3 and 4 are reads of blocks 2, 3 and 2.
TEST_F(PrjComTest, EachLineFaultGivesItsOutcomeWithoutAHang) {
    struct Case {
        const char* options;
        bool thirdAnswered;
        bool fourthAnswered = true;
    };
    // mute=3 silences the unit from the third request on, while mutecmd=0E silences only the
    // block-3 read. A reply 150 ms late misses the 100 ms wait; pieces 30 ms apart do not. In
    // command:count options the count is per command: refuse=0D:2 hits the second block-2 read,
    // silent=0E:1 still holds for the fourth request, and silent=0D:3 is not reached because only
    // two 0D reads are sent.
    const Case cases[] = {
        {"", true},
        {"mute=3", false, false},
        {"mutecmd=0E", false},
        {"late=3,latems=150", false},
        {"badsum=3", false},
        {"split=3,splitms=30", true},
        {"garbage=3", true},
        {"split=all,garbage=all", true},
        {"refuse=0E:1", false},
        {"refuse=0D:2", true},   // the second block-2 read is the fourth request
        {"silent=0E:1", false, false},
        {"silent=0D:3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.options);
        // The flag belongs to the test program, not to the process started below, so a lost link
        // in the preceding case would carry over.
        ModMain::FlagCollegamentoPerso = 0;
        start(QString::fromLatin1(c.options));
        ASSERT_TRUE(openPort(0));
        ASSERT_EQ(ModBlck::LeggiBlocco(kStato), EsitoOk);
        EXPECT_EQ(ModPipe::RispostaStato, 1);

        const double t0 = platform::monotonicMicros();
        const ByteString third = unit(EcuLeggiBlocco3);
        EXPECT_LT(platform::monotonicMicros() - t0, ModBlck::AttesaPipe_usec)
            << "PrjCom gives up after its own wait, before the program's time-out";
        EXPECT_EQ(!third.empty(), c.thirdAnswered);
        EXPECT_EQ(ModPipe::RispostaStato, c.thirdAnswered ? 1 : 0);
        EXPECT_EQ(ModMain::FlagCollegamentoPerso, c.thirdAnswered ? 0 : 1) << "a silent unit is a lost link";
        if (c.thirdAnswered) {
            EXPECT_EQ(uint8_t(third[3]), EcuLeggiBlocco3);
        }

        // The next exchange gets its own reply, never a leftover of the one before.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        // In the late case PrjCom gives up at 100 ms and the old reply comes at 150 ms. The pause
        // lets it arrive before this request, which must not take it for its own.
        const ByteString fourth = unit(EcuLeggiBlocco2);
        // This row keeps fourthAnswered at its default of true, so its refused fourth request has
        // to be singled out.
        const bool refusedFourth = QString::fromLatin1(c.options) == QLatin1String("refuse=0D:2");
        if (!c.fourthAnswered || refusedFourth) {
            EXPECT_TRUE(fourth.empty());
        } else {
            ASSERT_FALSE(fourth.empty());
            EXPECT_EQ(uint8_t(fourth[3]), EcuLeggiBlocco2);
            EXPECT_EQ(ModPipe::RispostaStato, 1);
        }
        EXPECT_TRUE(prompts->shown.empty()) << "PrjCom always replies: no time-out box";
        stop();
    }
}

// The search going round the ports must not make a new unit each time it comes back to the
// simulated one: its numbered faults count every frame since it was made.
TEST_F(PrjComTest, NumberedFaultsCountAcrossReopeningsOfThePort) {
    QTemporaryDir dir;
    // Port 0 is a unit that refuses its second 0x21, the identification read made on opening; port
    // 1 names a device that does not exist. A unit made anew on the return to port 0 would count
    // that read as its first and answer it.
    start(QString(), portMap(dir, "0=sim:refuse=21:2\r\n1=/nonexistent/ttyX\r\n"));
    EXPECT_TRUE(openPort(0));    // the first identification read
    EXPECT_FALSE(openPort(1));
    EXPECT_FALSE(openPort(0));   // the second one, refused
    EXPECT_TRUE(openPort(0));
}

TEST_F(PrjComTest, ASlowUnitIsHeardOnceTheWaitIsLongEnough) {
    start(QStringLiteral("delayms=150"));
    EXPECT_FALSE(openPort(0)) << "the default wait of 100 ms is too short";
    // The wait is four bytes, low byte first: F4 01 is 0x01F4 = 500. The explicit length is needed
    // because the literal contains zero bytes.
    ASSERT_EQ(send(LineaAttesa, ByteString("\xF4\x01\x00\x00", 4)), EsitoOk);   // 500 ms
    EXPECT_TRUE(openPort(0));
}

// ---- The link commands themselves.
TEST_F(PrjComTest, LinkCommandsReportModePortAndStatus) {
    QTemporaryDir dir;
    start(QString(), portMap(dir, "0=sim\r\n3=sim:rpm=2000\r\n5=/nonexistent/ttyX\r\n"));
    ByteString raw;

    // EsitoOk speaks of the exchange with PrjCom, not with the unit: with no port open the frame
    // still gets a reply, with status 0 and no data.
    EXPECT_EQ(send(LineaTrama, ModBlck::CreaTrama(0x41, 0x02, 0x0C, {})), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaStato, 0) << "no port yet";
    EXPECT_TRUE(ModPipe::RispostaDati.empty());

    EXPECT_EQ(ModPipe::InviaComando(LineaImpostaModo, ByteString(1, '\x02'), ModBlck::AttesaPipe_usec, raw), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaDati, ByteString(1, '\x02'));
    EXPECT_EQ(ModPipe::RispostaModo, 2);

    EXPECT_FALSE(openPort(5)) << "a device that cannot be opened";
    EXPECT_EQ(ModPipe::RispostaPorta, 0);
    EXPECT_TRUE(openPort(3));
    EXPECT_EQ(ModPipe::RispostaPorta, 3);
    EXPECT_EQ(ModPipe::RispostaModo, 2) << "every reply carries the mode";

    // Both numbers are low byte first: 64 is 100 ms and 00 E1 is 0xE100 = 57600. None of the three
    // commands may disturb the open port, which must still be 3 in byte 6 of the reply.
    const std::pair<uint8_t, ByteString> others[] = {{uint8_t(LineaAttesa), ByteString("\x64\x00\x00\x00", 4)},
                                                     {uint8_t(LineaParametri), ByteString("\x00\xE1\x00\x00", 4)},
                                                     {uint8_t(2), ByteString()}};
    for (const auto& [command, payload] : others) {
        EXPECT_EQ(ModPipe::InviaComando(command, payload, ModBlck::AttesaPipe_usec, raw), EsitoOk);
        EXPECT_EQ(uint8_t(raw[2]), command) << "the reply code echoes the command";
        EXPECT_EQ(uint8_t(raw[6]), 3);
    }
    EXPECT_FALSE(unit(EcuLeggiBlocco2).empty());

    EXPECT_EQ(send(LineaChiudi), EsitoOk);
    EXPECT_EQ(ModPipe::RispostaPorta, 0);
    EXPECT_EQ(ModPipe::RispostaStato, 0);
    EXPECT_TRUE(unit(EcuLeggiBlocco2).empty()) << "the port was released";
    EXPECT_TRUE(openPort(0)) << "and can be opened again";
}

TEST_F(PrjComTest, AnotherLineSpeedThanTheUnitsFindsNoUnit) {
    start();
    EXPECT_EQ(send(LineaParametri, ByteString("\x80\x25\x00\x00", 4)), EsitoOk);   // 9600
    EXPECT_FALSE(openPort(0));
    EXPECT_EQ(send(LineaParametri, ByteString("\x00\xE1\x00\x00", 4)), EsitoOk);   // 57600
    EXPECT_TRUE(openPort(0));
}

TEST(PrjComProcess, EndsWhenItsInputEndsAndSurvivesABadRequest) {
    // Kept outside the block because the ChildProcess goes away at the closing brace, while the
    // process it started still has to be watched.
    pid_t pid = -1;
    {
        platform::ChildProcess p;
        ASSERT_TRUE(p.start(prjcomPath()));
        pid = p.pid();
        // A request too short to carry a command still gets a reply, and the process goes on.
        ASSERT_TRUE(p.write(ByteString("\x03\x00\x01", 3)));
        ASSERT_TRUE(p.write(ModPipe::CreaRichiesta(LineaChiudi, {})));
        const double deadline = platform::monotonicMicros() + 2e6;
        ByteString got;
        // Replies may arrive in pieces, so reading goes on until both are in or two seconds have
        // passed. Each is eight bytes long: the first carries code 0 for the short request, the
        // second code 1 for the close.
        while (got.size() < 16 && platform::monotonicMicros() < deadline) {
            got += p.read(64);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_EQ(got.size(), 16u);
        EXPECT_EQ(got.substr(0, 3), ByteString("\x00\x08\x00", 3));
        EXPECT_EQ(got.substr(8, 3), ByteString("\x00\x08\x01", 3));
        EXPECT_TRUE(p.running()) << "the close command does not end it";
    }
    // Our ends of the pipes are closed: PrjCom reads end of file and exits.
    const double deadline = platform::monotonicMicros() + 2e6;
    bool ended = false;
    while (!ended && platform::monotonicMicros() < deadline) {
        std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
        std::string text;
        std::getline(stat, text);
        const auto close = text.rfind(')');
        // The state letter stands two places after the last parenthesis, since the command name
        // before it may itself contain spaces or parentheses: in "12 (x) Z 1" it is Z. A zombie
        // has exited and only waits to be collected, so it counts as ended, as does a stat file
        // that cannot be read.
        ended = !stat || (close != std::string::npos && text.size() > close + 2 && text[close + 2] == 'Z');
        if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(ended);
}
