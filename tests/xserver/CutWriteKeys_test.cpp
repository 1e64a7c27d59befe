// Keys pressed through the X server while the link is cut: taps whose write the communication process's death
// cuts, a key held while another car's unit is plugged into the port (let go soon after, or only once the program
// is connected to that unit), taps while the program looks for the unit, and the window closed while a key is held.
// Judged from the units' own reports: a tap is in the unit or said not written, a key's steps never reach a unit
// they were not made on, a tap made while the program looks for the unit reaches none, and the steps of a key held
// as the window closes reach the unit before it ends.
#include "comm/FrmRicercaPorta.h"
#include "pages/maps/FrmCompensa.h"
#include "startup/WriteNotices.h"
#include "support/ProgramInFront.h"
#include "ui/FlexGrid.h"
#include <QTimer>
#include <algorithm>
#include <cstdlib>

namespace {

using live::LiveUnit;
using xserver::xdotool;
using xserver::xdotoolDone;

bool Fermo() {
    return ModMain::RichiestaPendente == RicNessuna && ModMain::StatoComunicazione == StatoConnesso &&
           ModMain::FlagCollegamentoPerso == 0;
}

class TastiSulCollegamentoInterrotto : public xserver::ProgramInFront {
protected:
    void SetUp() override {
        // Two slow units, another car's plugged in when a test says so.
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("delayms=60")}));
        ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("production=77:5:12:10"), QStringLiteral("delayms=60")}));
        unit.plugIn(0);
        unit.start();
        ASSERT_TRUE(unit.waitConnected(60));
        unit.mdi->activateWindow();
        ASSERT_TRUE(unit.waitFor([&] { return unit.mdi->isActiveWindow(); }, 5));
        // A percentage of the gas-temperature table, picked with the mouse.
        Pagina(PaginaCompensazioni);
        griglia = unit.mdi->frmCompensa->GrdTemp;
        ASSERT_TRUE(Clic(griglia, griglia->cellRect(1, 3)));
        ASSERT_TRUE(unit.waitFor([&] { return griglia->hasFocus() && griglia->Row() == 1 && griglia->Col() == 3; }, 60));
        ASSERT_TRUE(Calma());
        unit.prompts->shown.clear();
    }
    void TearDown() override { ModPipe::OsservatoreRichieste = nullptr; }

    // The cell's point of the gas-temperature table as unit `u` holds it, and as the cell shows it.
    int32_t NellUnita(size_t u) const { return unit.unitReport(u).at("b8").split(',').value(5).toInt(); }
    int32_t NellaCella() const { return griglia->TextMatrix(1, 3).toInt(); }

    // Connected, nothing waiting, for a while of polling.
    bool Calma() {
        QElapsedTimer quieto;
        quieto.start();
        return unit.waitFor([&] {
            if (!Fermo()) quieto.restart();
            return quieto.elapsed() > 1000;
        }, 180);
    }
    // Kills PrjCom as the `volta`-th write of the table goes out from now on.
    void UccidiAllaScrittura(int volta) {
        ModPipe::OsservatoreRichieste = [this, volta, viste = 0](const ByteString& f) mutable {
            unit.requests.push_back(f);
            if (f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == EcuScriviBlocco8 && ++viste == volta) {
                ucciso = true;
                LiveUnit::killPrjCom();
            }
        };
    }
    bool Detto(const QString& parole) const {
        return std::any_of(unit.prompts->shown.begin(), unit.prompts->shown.end(),
                           [&](const prompt::Box& b) { return b.text.contains(parole); });
    }
    // Steps made on the first unit's values, another unit connected after the cut: said true of both, whichever way
    // the timing took them. Dropped before their write went out, they were not written; their write cut on its way,
    // the unit that answered after it is named, and nothing of them was written to it. Never said stored.
    bool DettoNonScrittiANessuna() const {
        const QString connessa = QStringLiteral("serial number 77 of batch 5");   // the other car's unit, as served
        const auto& detti = unit.prompts->shown;
        const bool altraNominata = std::any_of(detti.begin(), detti.end(), [&](const prompt::Box& b) {
            return b.text.contains(QStringLiteral("Another control unit answered")) && b.text.contains(connessa) &&
                   b.text.contains(QStringLiteral("nothing of it was written to the control unit connected now"));
        });
        const bool nonScritti = Detto(QStringLiteral("were not written")) || Detto(QStringLiteral("Not written"));
        return (nonScritti || altraNominata) && !Detto(QStringLiteral("it was stored"));
    }
    std::string Boxes() const {
        std::string testi;
        for (const prompt::Box& b : unit.prompts->shown) testi += "[" + b.text.toStdString() + "]\n";
        return testi;
    }

    FlexGrid* griglia = nullptr;
    bool ucciso = false;
};

// Three taps 200 ms apart, PrjCom killed as the first write of them goes out (the next taps come while it is on
// its way, or while the program looks for the unit again; on a busy machine some may come in one series with
// it): once connected again, the cell shows what the unit holds, and each tap the unit does not hold was said
// not stored or not written; nothing is written later in silence.
TEST_F(TastiSulCollegamentoInterrotto, TapsWhoseWriteIsCutAreEachInTheUnitOrSaidNotWritten) {
    const int32_t prima = NellUnita(0);
    const char* tasto = prima + 3 <= 100 ? "KP_Add" : "KP_Subtract";
    const int verso = prima + 3 <= 100 ? 1 : -1;
    UccidiAllaScrittura(1);
    ASSERT_TRUE(xdotoolDone({"key", "--delay", "200", tasto, tasto, tasto}));
    ASSERT_TRUE(unit.waitFor([&] { return ucciso; }, 60)) << "no write went out";
    ASSERT_TRUE(Calma());

    const int32_t tenuti = (NellUnita(0) - prima) * verso;
    EXPECT_EQ(NellaCella(), NellUnita(0)) << "the cell shows what the unit holds\n" << Boxes();
    EXPECT_GE(tenuti, 0);
    EXPECT_LE(tenuti, 3);
    if (tenuti < 3) {
        EXPECT_TRUE(Detto(QStringLiteral("not stored")) || Detto(QStringLiteral("Not written")) ||
                    Detto(QStringLiteral("were not written")))
            << "a tap the unit does not hold was not said\n" << Boxes();
    }
    EXPECT_FALSE(Detto(QStringLiteral("holds this change: it was stored")) && tenuti < 1) << Boxes();
}

// A key held while PrjCom dies and another car's unit is plugged into the port, let go 1.5 s later: its steps
// were made on the first unit's value, so neither unit gets them (a reconnection while the key is still down
// drops them; one after it drops the write they left waiting, or, where that write had already gone out to the
// dead PrjCom, finds it cut); the page shows the new unit's value, and a notice says what became of the steps,
// true of both units. The key's repeats after the reconnection step nothing.
TEST_F(TastiSulCollegamentoInterrotto, AKeyHeldAcrossAReconnectionToAnotherUnitWritesNothingToEither) {
    const int32_t prima = NellUnita(0), altra = NellUnita(1);
    const QByteArray tabellaAltra = unit.unitReport(1).at("b8");
    QObject proprietario;
    // Once the held key has stepped, the other unit is plugged in and PrjCom dies.
    const int32_t inizio = NellaCella();
    const auto guarda = unit.every(10, [&] {
        if (ucciso || NellaCella() == inizio) return;
        ucciso = true;
        unit.plugIn(1);
        LiveUnit::killPrjCom();
        QTimer::singleShot(1500, &proprietario, [&] { xdotool(&proprietario, {"keyup", "KP_Add"}); });
    });
    xdotool(&proprietario, {"keydown", "KP_Add"});
    // The key let go (both xdotool runs over), and the program connected to the other unit.
    ASSERT_TRUE(unit.waitFor([&] {
        const auto corse = proprietario.findChildren<QProcess*>();
        return corse.size() == 2 &&
               std::all_of(corse.begin(), corse.end(), [](const QProcess* p) { return p->state() == QProcess::NotRunning; });
    }, 120)) << Boxes();
    ASSERT_TRUE(unit.waitFor([] { return Fermo() && ModBlck::Blocchi[BloccoProduzione].Val[0] == 77; }, 120)) << Boxes();
    ASSERT_TRUE(Calma());

    EXPECT_EQ(NellUnita(0), prima) << "the first unit got steps of a key let go after it was gone";
    EXPECT_EQ(NellUnita(1), altra) << "the other unit got steps made on the first unit's value";
    EXPECT_EQ(unit.unitReport(1).at("b8"), tabellaAltra);
    EXPECT_EQ(NellaCella(), altra) << "the page shows the unit connected now";
    EXPECT_TRUE(DettoNonScrittiANessuna()) << Boxes();
}

// A key held while PrjCom dies and another car's unit is plugged in, and kept down until the program is connected to
// that unit and calm: the loop the reconnection found stepping stops there, and the key's repeats step nothing on the
// unit found until the key is let go. Neither unit gets a step, the cell shows the unit connected now while the key is
// still down, and a notice says the steps were not written. A press that came while the program waited for the unit
// runs its loop inside that wait, where no reconnection comes until the key is let go (the test above holds that
// path): such a hold is let go, and the key pressed again.
TEST_F(TastiSulCollegamentoInterrotto, AKeyHeldThroughAReconnectionStepsNothingOnTheUnitFoundUntilLetGo) {
    // The first unit answers at once, so that the program spends little of its time waiting for it.
    unit.control("delayms=0");
    ASSERT_TRUE(Calma());
    const int32_t altra = NellUnita(1);
    const QByteArray tabellaAltra = unit.unitReport(1).at("b8");
    QObject proprietario;
    const xserver::TastiConsegnati tasti(150);
    // The test's hands work from a timer: a held key's loop runs inside whatever wait its press came in, and returns
    // only once the key is let go or a reconnection drops it.
    enum class Fase { Premi, PrimoPasso, Dove, Ricollegata, Lasciato } fase = Fase::Premi;
    constexpr int Prove = 20;
    int prove = 0;
    const char* tasto = "KP_Add";
    int32_t prima = 0, inizio = 0, primoPasso = 0, conLaCalma = 0;
    size_t richieste = 0;
    QElapsedTimer quieto;
    quieto.start();
    const auto mani = unit.every(10, [&] {
        if (!Fermo()) quieto.restart();
        switch (fase) {
            case Fase::Premi:   // every key up as the program took it in, and calm: the key goes down
                if (quieto.elapsed() < 1000 || (tasti.Tocchi() > 0 && !tasti.TuttiSu())) return;
                if (++prove > Prove) {
                    fase = Fase::Lasciato;
                    return;
                }
                prima = NellUnita(0);
                tasto = prima <= 0 ? "KP_Add" : "KP_Subtract";
                inizio = NellaCella();
                xdotool(&proprietario, {"keydown", tasto});
                fase = Fase::PrimoPasso;
                return;
            case Fase::PrimoPasso:
                if (NellaCella() == inizio) return;
                richieste = unit.requests.size();
                primoPasso = NellaCella();
                fase = Fase::Dove;
                return;
            case Fase::Dove:
                if (unit.requests.size() > richieste) {
                    // The program's requests go on while the key steps: its loop runs between them, and the
                    // reconnection comes while it is held.
                    unit.plugIn(1);
                    LiveUnit::killPrjCom();
                    fase = Fase::Ricollegata;
                } else if (std::abs(NellaCella() - primoPasso) >= 3) {
                    // Three steps more and no request: its loop runs inside a wait for the unit. Let go, and again.
                    xdotool(&proprietario, {"keyup", tasto});
                    quieto.restart();
                    fase = Fase::Premi;
                }
                return;
            case Fase::Ricollegata:   // connected to the other unit and calm a while, the key still down, repeating
                if (ModBlck::Blocchi[BloccoProduzione].Val[0] != 77 || quieto.elapsed() < 1000) return;
                conLaCalma = NellaCella();
                xdotool(&proprietario, {"keyup", tasto});
                fase = Fase::Lasciato;
                return;
            case Fase::Lasciato: return;
        }
    });
    ASSERT_TRUE(unit.waitFor([&] { return fase == Fase::Lasciato && tasti.TuttiSu(); }, 300)) << Boxes();
    ASSERT_LE(prove, Prove) << "every press came while the program waited for the unit";
    ASSERT_TRUE(Calma());

    EXPECT_EQ(conLaCalma, altra) << "the key's repeats stepped on the unit found";
    EXPECT_EQ(NellUnita(0), prima) << "the first unit got steps of a key held after it was gone";
    EXPECT_EQ(NellUnita(1), altra) << "the other unit got steps";
    EXPECT_EQ(unit.unitReport(1).at("b8").toStdString(), tabellaAltra.toStdString());
    EXPECT_EQ(NellaCella(), altra) << "the page shows the unit connected now";
    EXPECT_TRUE(Detto(QStringLiteral("Steps made with the keys while the link was being made again were not written")))
        << Boxes();
}

// Plus tapped three times while the program looks for the unit again (PrjCom died, and the cable is out until the
// taps are in): a step then would be made on what the last unit held and written to whichever unit the search finds,
// so each tap is refused, and a notice says the change was not stored because the program is looking for the unit.
// The unit found once the cable is back gets nothing, and the cell shows what it holds.
TEST_F(TastiSulCollegamentoInterrotto, TapsWhileTheProgramLooksForTheUnitAreRefusedAndSaid) {
    const int32_t prima = NellUnita(0);
    const char* tasto = prima + 3 <= 100 ? "KP_Add" : "KP_Subtract";
    QObject proprietario;
    const xserver::TastiConsegnati tasti(150);
    bool battuti = false, rimessa = false;
    // The search runs inside the program's tick, where only a timer sees it: the taps come while it runs, and the
    // cable goes back in once the program has taken every tap in and let go.
    const auto guarda = unit.every(10, [&] {
        if (!battuti && unit.mdi->frmRicercaPorta->isVisible()) {
            battuti = true;
            xdotool(&proprietario, {"key", "--delay", "200", tasto, tasto, tasto});
        }
        if (battuti && !rimessa && tasti.Tocchi() == 3 && tasti.TuttiSu()) {
            rimessa = true;
            unit.plugIn(0);
        }
    });
    const size_t da = unit.requests.size();
    unit.unplug();
    LiveUnit::killPrjCom();
    ASSERT_TRUE(unit.waitFor([&] { return rimessa; }, 120)) << tasti.Tocchi() << " taps taken in";
    ASSERT_TRUE(unit.waitFor(Fermo, 120)) << Boxes();
    ASSERT_TRUE(Calma());

    EXPECT_EQ(NellUnita(0), prima) << "the unit found holds taps made while it was looked for\n" << Boxes();
    EXPECT_EQ(unit.unitFrames(EcuScriviBlocco8, da), 0u) << "the table was written after the search";
    EXPECT_EQ(NellaCella(), prima) << "the cell shows what the unit holds";
    EXPECT_TRUE(Detto(WriteNotices::Message(WriteNotices::Text::NotStoredSearching))) << Boxes();
}

// The window closed while a key is held on the table: the steps it made are written as after the key's release,
// and only then does the program end.
TEST_F(TastiSulCollegamentoInterrotto, ClosingTheWindowWhileAKeyIsHeldWritesItsStepsFirst) {
    const int32_t prima = NellUnita(0);
    const char* tasto = prima + 10 <= 100 ? "KP_Add" : "KP_Subtract";
    QObject proprietario;
    int32_t allaChiusura = prima;
    bool chiusa = false;
    const auto guarda = unit.every(10, [&] {
        if (!chiusa && std::abs(NellaCella() - prima) >= 2) {
            chiusa = true;
            allaChiusura = NellaCella();
            unit.mdi->close();
        }
    });
    xdotool(&proprietario, {"keydown", tasto});
    ASSERT_TRUE(unit.waitFor([&] { return chiusa; }, 120));
    ASSERT_TRUE(unit.waitFor([&] { return ModMain::StatoComunicazione == StatoUscita && !unit.mdi->isVisible(); }, 120));
    xdotoolDone({"keyup", tasto});

    EXPECT_EQ(NellUnita(0), allaChiusura) << "the steps shown as the window was closed";
    EXPECT_EQ(NellaCella(), allaChiusura) << "no step after the close";
}

}  // namespace
