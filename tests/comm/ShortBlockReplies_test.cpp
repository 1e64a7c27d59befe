// A unit whose reply to one of the blocks the connection reads is a whole frame one data byte short
// (a firmware whose block has another length): the program never takes it for connected, so no page
// shows the program's start-up values as that unit's. The main window, the real communication process
// and the simulated unit, on the virtual clock.
#include "comm/FrmRicercaPorta.h"
#include "pages/dashboard/FrmGenerale.h"
#include "support/LiveUnit.h"

#include <QPushButton>

#include <gtest/gtest.h>

using live::LiveUnit;

namespace {

// Runs the program against a unit whose replies to `command` lack their last data byte ("" for none),
// until it connects, or has read that block four times (three tries at the port, then the search came
// round to it again) and the installer stops the search. Whether it was ever connected, and what the
// general page said at the end (of a search, as it ran).
struct Esito {
    bool collegato = false;
    std::string stato;
    std::string collegata, scollegata;   // the page's words for a unit connected and not connected
};

Esito Prova(const char* command) {
    LiveUnit unit(live::Clock::Virtual);
    const QByteArray opzioni = *command ? "shortcmd=" + QByteArray(command) + ":1" : QByteArray();
    unit.mapPorts(0, opzioni);
    unit.start();
    EXPECT_TRUE(unit.startError.isEmpty()) << unit.startError.toStdString();
    const uint8_t comando = *command ? uint8_t(QByteArray(command).toInt(nullptr, 16)) : 0;
    Esito e;
    FrmGenerale* generale = unit.mdi->frmGenerale;
    // The search runs inside one tick: it is watched, and stopped, from a timer that fires in its waits.
    const auto guardia = unit.every(5, [&] {
        e.collegato = e.collegato || ModMain::StatoComunicazione == StatoConnesso;
        if (e.collegato || !comando || unit.unitFrames(comando) < 4 || !e.stato.empty()) return;
        unit.mdi->Timer2_Timer();
        e.stato = generale->LblCom->text().toStdString();
        unit.mdi->frmRicercaPorta->CmdStop->click();
    });
    EXPECT_TRUE(unit.waitFor([&] { return e.collegato || !e.stato.empty(); }, 600));
    if (e.collegato) {
        unit.mdi->Timer2_Timer();
        e.stato = generale->LblCom->text().toStdString();
    }
    e.collegata = generale->Str_ECUPlugON.toStdString();
    e.scollegata = generale->Str_ECUPlugOFF.toStdString();
    return e;
}

}  // namespace

TEST(ShortBlockReplies, AUnitWhoseBlockReplyIsOneDataByteShortIsNeverTakenForConnected) {
    // The blocks the connection reads whose variables take every data byte of the reply.
    const struct {
        const char* block;
        const char* command;
    } cases[] = {{"status", "0D"},       {"configuration", "0E"},       {"production data", "2B"},
                 {"changeover delays", "3C"}, {"reducer compensation", "36"}, {"gas compensation", "37"},
                 {"pressure compensation", "38"}, {"lambda emulation", "41"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.block);
        const Esito e = Prova(c.command);
        EXPECT_FALSE(e.collegato);
        EXPECT_EQ(e.stato, e.scollegata);
    }
    // The same unit with whole replies is connected, and said to be.
    const Esito intera = Prova("");
    EXPECT_TRUE(intera.collegato);
    EXPECT_EQ(intera.stato, intera.collegata);
}
