// Held keys through a real X server: the program's main window on the xcb platform against the real
// communication process and the simulated unit, pinned to one CPU, in an Xvfb of its own with its own
// auto-repeat (see the main of these tests); keys held, let go and tapped with xdotool, pages chosen and
// cells picked with the mouse. What the program did is judged from the frames the simulated unit
// received (its trace file), and from the unit's map and blocks read back, against the keys the X server
// delivered to the program (as its windows took them in, counted apart from anything the program does with
// them).
// A held key's steps are bounded by how long the program had it down, so that a repeat taken for a new
// press shows. The tests wait for what they look for, never for a time: a busy machine delays them.
#include "link/ModBlck.h"
#include "pages/config/FrmConfig.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/LambdaLogic.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/maps/MapLogic.h"
#include "comm/FrmSchermate.h"
#include "support/DeliveredKeys.h"
#include "support/LiveUnit.h"
#include "support/ProgramInFront.h"
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QFile>
#include <QKeyEvent>
#include <QTimer>
#include <gtest/gtest.h>
#include <unistd.h>
#include <vector>

namespace {

using xserver::TastiConsegnati;
using xserver::xdotool;
using xserver::xdotoolDone;

// Lets the xdotool runs that `proprietario` started finish: they would end with it otherwise.
void FinisconoGliXdotool(const QObject& proprietario) {
    QElapsedTimer guardia;
    guardia.start();
    for (;;) {
        bool inCorso = false;
        for (const QProcess* p : proprietario.findChildren<QProcess*>()) inCorso = inCorso || p->state() != QProcess::NotRunning;
        if (!inCorso || guardia.elapsed() > 60000) return;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

class TastiVeri : public xserver::ProgramInFront {
protected:
    bool UnitaNelProcessoCom() const override { return true; }

    // Holds `tasto` down for `ms` with xdotool (the X server repeating it meanwhile), then lets it go;
    // returns how many frames of `comando` the unit received, from frame `da` on, while the key was down.
    int Tieni(const char* tasto, int ms, uint8_t comando, size_t da) {
        QObject proprietario;
        bool lasciato = false;
        QTimer::singleShot(ms, &proprietario, [&] {
            lasciato = true;
            xdotool(&proprietario, {"keyup", tasto});
        });
        int scrittureDurante = -1;
        QTimer osservatore;
        QObject::connect(&osservatore, &QTimer::timeout, [&] {
            if (!lasciato) scrittureDurante = Trame(comando, da);
        });
        osservatore.start(20);
        xdotool(&proprietario, {"keydown", tasto});
        EXPECT_TRUE(unit.waitFor([&] { return lasciato; }, ms / 1000.0 + 60));
        osservatore.stop();
        FinisconoGliXdotool(proprietario);
        return scrittureDurante;
    }
    // Runs `tasti` (xdotool's arguments) while the program is stopped, as a machine too busy to run it
    // would leave it: what the X server delivers meanwhile reaches the program in one batch.
    bool AProgrammaFermo(const QStringList& tasti) {
        const QString io = QString::number(::getpid());
        return QProcess::startDetached(QStringLiteral("sh"), {QStringLiteral("-c"),
                                                              QStringLiteral("kill -STOP %1; xdotool %2; kill -CONT %1")
                                                                  .arg(io, tasti.join(QLatin1Char(' ')))});
    }

    FrmConfig* GrigliaRitardi();

    // The lambda page with the emulation on and cell (2, 4) of its map picked with the mouse.
    FrmConfLambda* MappaLambda() {
        Pagina(PaginaLambda);
        FrmConfLambda* l = unit.mdi->frmConfLambda;
        // The emulation map takes keys while the emulation is on.
        l->CmbAbilEmula->setCurrentIndex(1);
        l->CmbAbilEmula_Click();
        EXPECT_TRUE(unit.waitFor([&] { return l->GrdEmul->isEnabled(); }, 60));
        Cella(l->GrdEmul, 2, 4);
        EXPECT_TRUE(Calma(0.3));
        return l;
    }
    // The element of that cell in block 11 as the unit last reported it.
    static int32_t ElementoDellaCella() {
        return ModBlck::Blocchi[BloccoEmulazioneLambda].Val.at(static_cast<size_t>(lambda::ElementoCella(2, 4)));
    }
};

// How many cells of two maps differ (a short message where the maps themselves would fill a screen).
int CelleDiverse(const Mappa& a, const Mappa& b) {
    int n = 0;
    for (size_t r = 0; r < a.size(); ++r)
        for (size_t c = 0; c < a[r].size(); ++c) n += a[r][c] != b[r][c];
    return n;
}

// What the installer does in the value dialog once the key that opened it is let go.
enum class NelDialogo { Esc, Scrive5 };

// Enter held on a band of the map for `ms`, then let go; the dialog is watched all the while (also from
// inside its own event loop) and answered once the program has taken the release in. Counts the dialogs
// seen open. Returns once the program has taken the release in and no dialog is open: the program
// opens the dialog while it handles the release, so by then it has opened it and it was answered, or
// it never opened it.
struct Tenuta {
    int aperture = 0, apertureDurante = 0;
};

Tenuta TieniInvio(live::LiveUnit& unit, int ms, NelDialogo risposta) {
    Tenuta t;
    QObject proprietario;
    const TastiConsegnati invio(150);
    bool risposto = false;
    QDialog* visto = nullptr;
    QTimer osservatore;
    QObject::connect(&osservatore, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg && dlg != visto) {
            ++t.aperture;
            if (!invio.TuttiSu()) ++t.apertureDurante;
        }
        visto = dlg;
        // Once the program has taken the release in, the installer answers.
        if (dlg && invio.TuttiSu() && !risposto) {
            risposto = true;
            if (risposta == NelDialogo::Esc)
                xdotool(&proprietario, {"key", "Escape"});
            else
                xdotool(&proprietario, {"key", "5", "Return"});
        }
    });
    osservatore.start(5);
    QTimer::singleShot(ms, &proprietario, [&] { xdotool(&proprietario, {"keyup", "Return"}); });
    xdotool(&proprietario, {"keydown", "Return"});
    EXPECT_TRUE(unit.waitFor([&] { return invio.TuttiSu() && !QApplication::activeModalWidget(); }, ms / 1000.0 + 120))
        << "Return was never let go, or the dialog was never answered";
    osservatore.stop();
    FinisconoGliXdotool(proprietario);
    return t;
}

TEST_F(TastiVeri, EnterHeldOnAMapBandOpensTheDialogOnlyWhenLetGoAndWritesNothingUnlessAValueIsConfirmed) {
    Pagina(PaginaMappaFasce);
    FrmMatrix* m = unit.mdi->frmMatrix;
    const int y1 = ModBlck::ParametriMappa[2], y2 = ModBlck::ParametriMappa[3];
    Cella(m->GrdInj, (y1 + y2) / 2, 5);
    ASSERT_EQ(m->Selezione, SelFascia2);
    ASSERT_TRUE(Calma(0.3));
    const Mappa letta = ModBlck::MappaCorrezione, undo = ModBlck::MappaCorrezioneUndo;
    const size_t inizio = Ricevute().size();

    for (int ms : {1000, 2000, 3000}) {
        SCOPED_TRACE(ms);
        const Tenuta t = TieniInvio(unit, ms, NelDialogo::Esc);
        EXPECT_EQ(t.apertureDurante, 0) << "the dialog opened while Enter was held";
        EXPECT_EQ(t.aperture, 1);
        ASSERT_TRUE(Calma());
        EXPECT_EQ(Trame(EcuScriviMappa, inizio), 0);
        EXPECT_EQ(Trame(EcuScriviParametriMappa, inizio), 0);
        EXPECT_EQ(CelleDiverse(ModBlck::MappaCorrezione, letta), 0);
        EXPECT_EQ(CelleDiverse(ModBlck::MappaCorrezioneUndo, undo), 0) << "no edit was applied: the undo copy stays";
    }

    // Held once more, let go, 5 typed and confirmed: one write of the band, the undo copy is the map
    // as the unit had it.
    const Tenuta t = TieniInvio(unit, 1000, NelDialogo::Scrive5);
    EXPECT_EQ(t.apertureDurante, 0);
    ASSERT_EQ(t.aperture, 1);
    ASSERT_TRUE(unit.waitFor([&] { return Trame(EcuScriviMappa, inizio) >= 1; }, 120));
    ASSERT_TRUE(Calma());
    const int scritture = Trame(EcuScriviMappa, inizio);
    EXPECT_LE(scritture, 5) << "each of the five chunks at most once";
    EXPECT_EQ(CelleDiverse(ModBlck::MappaCorrezioneUndo, letta), 0);
    EXPECT_EQ(static_cast<int8_t>(ModBlck::MappaCorrezione[y2 - 2][4]), 5);
    const Mappa scritta = ModBlck::MappaCorrezione;

    // The unit's own map, read again by a fresh connection, is the map with that one change.
    const size_t primaDellaLettura = Ricevute().size();
    ModMain::FlagCollegamentoPerso = 1;
    ASSERT_TRUE(unit.waitFor([&] {
        return ModMain::FlagCollegamentoPerso == 0 && ModMain::StatoComunicazione == StatoConnesso &&
               Trame(EcuLeggiMappa, primaDellaLettura) >= 5;
    }, 120));
    EXPECT_EQ(CelleDiverse(ModBlck::MappaCorrezione, scritta), 0);
}

// The configuration page's delay grid, with cell (1, 3) picked with the mouse.
FrmConfig* TastiVeri::GrigliaRitardi() {
    Pagina(PaginaConfigurazione);
    FrmConfig* c = unit.mdi->frmConfig;
    // The delay grid is on the hidden panel: a list of the page takes the keyboard (its list closed
    // again), then the chord opens the panel.
    EXPECT_TRUE(Clic(c->CmbNumCilindri, c->CmbNumCilindri->rect()));
    EXPECT_TRUE(xdotoolDone({"key", "Escape"}));
    EXPECT_TRUE(unit.waitFor([&] { return c->CmbNumCilindri->hasFocus() && !QApplication::activePopupWidget(); }, 60));
    EXPECT_TRUE(xdotoolDone({"keydown", "Control_L", "keydown", "Shift_L", "keydown", "Alt_L", "key", "j", "keyup",
                             "Alt_L", "keyup", "Shift_L", "keyup", "Control_L"}));
    EXPECT_TRUE(unit.waitFor([&] { return c->GrdTemp->isVisible(); }, 60));
    Cella(c->GrdTemp, 1, 3);
    EXPECT_TRUE(Calma(0.3));
    return c;
}

TEST_F(TastiVeri, PlusHeldOnTheDelayGridStepsWhileHeldAndWritesOnceAfterTheRelease) {
    FrmConfig* c = GrigliaRitardi();
    ASSERT_FALSE(HasFailure());
    const int prima = c->GrdTemp->TextMatrix(1, 3).toInt();
    ASSERT_LT(prima, 150) << "room for the steps of the hold";
    const size_t inizio = Ricevute().size();

    const TastiConsegnati tasti(150);
    EXPECT_EQ(Tieni("KP_Add", 1200, EcuScriviBlocco6, inizio), 0) << "nothing is written while the key is down";
    ASSERT_TRUE(DopoIlRilascio(tasti, EcuScriviBlocco6, inizio, 1));
    EXPECT_EQ(tasti.Tocchi(), 1);
    EXPECT_EQ(Trame(EcuScriviBlocco6, inizio), 1);
    // The unit's block 6, read back after the write, holds what the grid shows.
    const int dopo = c->GrdTemp->TextMatrix(1, 3).toInt();
    c->AggiornaSelezioni();
    EXPECT_EQ(c->GrdTemp->TextMatrix(1, 3).toInt(), dopo);
    // Down for four periods or more as the program had it: it stepped again meanwhile.
    if (tasti.PassiAlPiu() >= 5) {
        EXPECT_GE(dopo - prima, 2) << "a held key steps again while it is down";
    }
    tasti.VerificaPassi(dopo - prima, 1);
}

// A long series of quick taps, 60 ms apart, reaching the program in one batch (it was kept from running
// while they were typed, as a busy machine keeps it): every tap the X server delivered is a step, past
// 64 of them, and the unit's block 6, written once, holds them all.
TEST_F(TastiVeri, SeventyQuickTapsOnTheDelayGridAreAStepEachInTheUnit) {
    constexpr int Tocchi = 70;
    FrmConfig* c = GrigliaRitardi();
    ASSERT_FALSE(HasFailure());
    const int prima = c->GrdTemp->TextMatrix(1, 3).toInt();
    // Room for every step down; the delays go from 0 up.
    const bool giu = prima >= Tocchi;
    const size_t inizio = Ricevute().size();
    const TastiConsegnati tasti(150);
    QStringList tocchi{"key", "--delay", "60"};
    for (int i = 0; i < Tocchi; ++i) tocchi << (giu ? "KP_Subtract" : "KP_Add");
    ASSERT_TRUE(AProgrammaFermo(tocchi));
    ASSERT_TRUE(unit.waitFor([&] { return tasti.Tocchi() == Tocchi && tasti.TuttiSu(); }, 120)) << tasti.Tocchi();
    ASSERT_TRUE(DopoIlRilascio(tasti, EcuScriviBlocco6, inizio, 1));
    EXPECT_EQ(Trame(EcuScriviBlocco6, inizio), 1);
    // The unit's block 6, read back after the write.
    c->AggiornaSelezioni();
    EXPECT_EQ((c->GrdTemp->TextMatrix(1, 3).toInt() - prima) * (giu ? -1 : 1), Tocchi);
}

// Shift with plus steps by ten; Shift let go and plus tapped again within the series' wait steps by one:
// the release of a key that is not a step key (it may have changed the step) ends the series, and the
// next tap is read afresh. The keys reach the program in one batch, so the second tap surely comes
// within the first one's wait; the unit holds eleven more.
TEST_F(TastiVeri, ShiftLetGoBetweenTwoTapsOfPlusMakesTheSecondASmallStep) {
    FrmConfig* c = GrigliaRitardi();
    ASSERT_FALSE(HasFailure());
    const int prima = c->GrdTemp->TextMatrix(1, 3).toInt();
    ASSERT_LE(prima, 180 - 20) << "room for the steps";
    const size_t inizio = Ricevute().size();
    const TastiConsegnati tasti(150);
    ASSERT_TRUE(AProgrammaFermo({"keydown", "Shift_L", "key", "KP_Add", "keyup", "Shift_L", "key", "KP_Add"}));
    ASSERT_TRUE(unit.waitFor([&] { return tasti.Tocchi() == 2 && tasti.TuttiSu(); }, 120)) << tasti.Tocchi();
    ASSERT_TRUE(DopoIlRilascio(tasti, EcuScriviBlocco6, inizio, 1));
    // The unit's block 6, read back after the last write.
    c->AggiornaSelezioni();
    EXPECT_EQ(c->GrdTemp->TextMatrix(1, 3).toInt() - prima, 11);
}

// A key held down while the program cannot run (stopped here, as a machine too busy to run it would
// leave it) past the X server's repeat delay: the press, the server's repeats and the release reach the
// program together, and the key is one tap, one step in the unit, not one per repeat.
TEST_F(TastiVeri, AKeyTheProgramSawOnlyOnceItWasUpIsOneTapHoweverOftenTheServerRepeatedIt) {
    FrmConfig* c = GrigliaRitardi();
    ASSERT_FALSE(HasFailure());
    const int prima = c->GrdTemp->TextMatrix(1, 3).toInt();
    ASSERT_LT(prima, 150) << "room for the step";
    const size_t inizio = Ricevute().size();
    const TastiConsegnati tasti(150);
    const QString io = QString::number(::getpid());
    ASSERT_TRUE(QProcess::startDetached(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; xdotool keydown KP_Add; sleep 0.6; "
                                                                    "xdotool keyup KP_Add; kill -CONT %1")
                                                         .arg(io)}));
    ASSERT_TRUE(DopoIlRilascio(tasti, EcuScriviBlocco6, inizio, 1));
    EXPECT_EQ(tasti.Tocchi(), 1);
    EXPECT_EQ(Trame(EcuScriviBlocco6, inizio), 1);
    // As the unit holds it after the write.
    c->AggiornaSelezioni();
    tasti.VerificaPassi(c->GrdTemp->TextMatrix(1, 3).toInt() - prima, 1);
}

TEST_F(TastiVeri, EachTapOfPlusOnTheLambdaMapIsOneStepAndOneWrite) {
    FrmConfLambda* l = MappaLambda();
    const size_t inizio = Ricevute().size();
    QStringList valori{l->GrdEmul->TextMatrix(2, 4)};
    for (int tocco = 1; tocco <= 3; ++tocco) {
        ASSERT_TRUE(xdotoolDone({"key", "KP_Add"}));
        ASSERT_TRUE(unit.waitFor([&] { return Trame(EcuScriviBlocco11, inizio) >= tocco; }, 120)) << tocco;
        ASSERT_TRUE(Calma(0.5));
        EXPECT_EQ(Trame(EcuScriviBlocco11, inizio), tocco);
        valori << l->GrdEmul->TextMatrix(2, 4);
    }
    // Three equal steps up (in thousandths of a volt).
    auto passo = [&](int i) { return qRound((valori[i + 1].toDouble() - valori[i].toDouble()) * 1000); };
    EXPECT_GT(passo(0), 0) << valori.join(' ').toStdString();
    EXPECT_EQ(passo(1), passo(0)) << valori.join(' ').toStdString();
    EXPECT_EQ(passo(2), passo(0)) << valori.join(' ').toStdString();
}

// Taps faster than the map's period of 150 ms, the program running meanwhile: each tap is one step, and
// the unit holds the map cell that many steps up (one step is one unit of the cell's element in block
// 11), written once. A machine busy enough to hold the taps back can deliver them further apart than the
// period: the series then ends there, and its write may be on its way when the next tap comes.
TEST_F(TastiVeri, TapsOfPlus60MsApartOnTheLambdaMapAreAStepEach) {
    MappaLambda();
    const size_t inizio = Ricevute().size();
    const int32_t prima = ElementoDellaCella();
    const TastiConsegnati tasti(150);
    ASSERT_TRUE(xdotoolDone({"key", "--delay", "60", "KP_Add", "KP_Add", "KP_Add"}));
    ASSERT_TRUE(DopoIlRilascio(tasti, EcuScriviBlocco11, inizio, 1));
    EXPECT_EQ(tasti.Tocchi(), 3);
    tasti.VerificaPassi(ElementoDellaCella() - prima, Trame(EcuScriviBlocco11, inizio));   // as the unit holds it
}

TEST_F(TastiVeri, PlusHeldOnTheLambdaMapStepsWhileHeldAndWritesOnceAfterTheRelease) {
    MappaLambda();
    const size_t inizio = Ricevute().size();
    const int32_t prima = ElementoDellaCella();
    const TastiConsegnati tasti(150);
    EXPECT_EQ(Tieni("KP_Add", 1200, EcuScriviBlocco11, inizio), 0) << "nothing is written while the key is down";
    ASSERT_TRUE(DopoIlRilascio(tasti, EcuScriviBlocco11, inizio, 1));
    EXPECT_EQ(tasti.Tocchi(), 1);
    EXPECT_EQ(Trame(EcuScriviBlocco11, inizio), 1);
    const int passi = ElementoDellaCella() - prima;
    if (tasti.PassiAlPiu() >= 5) {
        EXPECT_GE(passi, 2) << "a held key steps again while it is down";
    }
    tasti.VerificaPassi(passi, 1);
}

// ---------------------------------------------------------------- series of steps and their writes

// The program against a unit that answers every request 60 ms late, as a slow one does: a write and its
// read-back take long enough for the next key to come while the write waits or runs.
class UnitaLenta : public TastiVeri {
protected:
    QStringList OpzioniUnita() const override { return {QStringLiteral("delayms=60")}; }

    // One of the grids stepped with keys, its cell picked with the mouse: the unit command that writes
    // it, a step and a step with Shift and the range, in the unit's numbers; the value the unit holds
    // for the cell (as the unit answered the last read-back) and the text the cell shows for a value.
    struct Griglia {
        const char* nome;
        FlexGrid* g;
        int r, c;
        uint8_t scrittura;
        int piccolo, grande, minimo, massimo;
        std::function<int()> nellUnita;
        std::function<QString(int)> testo;
    };
    enum class Quale { Compensazione, MappaLambda, Ritardi };
    Griglia Prepara(Quale q) {
        switch (q) {
            case Quale::Compensazione: {
                Pagina(PaginaCompensazioni);
                FlexGrid* g = unit.mdi->frmCompensa->GrdTemp;
                Cella(g, 1, 3);
                return {"a percentage of the gas-temperature table", g, 1, 3, EcuScriviBlocco8, 1, 10, -100, 100,
                        [] { return ModBlck::Blocchi[BloccoCompensazioneGas].Val.at(5); },
                        [](int v) { return QString::number(v); }};
            }
            case Quale::MappaLambda: {
                FrmConfLambda* l = MappaLambda();
                return {"a cell of the lambda map", l->GrdEmul, 2, 4, EcuScriviBlocco11, 1, 5, 0, 255,
                        [] { return ElementoDellaCella(); }, [](int v) { return lambda::TestoVolt(v); }};
            }
            case Quale::Ritardi:
            default: {
                FrmConfig* c = GrigliaRitardi();
                return {"a changeover delay", c->GrdTemp, 1, 3, EcuScriviBlocco6, 1, 10, 0, 180,
                        [] { return qRound(ModBlck::Blocchi[BloccoRitardoCommutazione].Val.at(5) / 1000.0); },
                        [](int v) { return QString::number(v); }};
            }
        }
    }
};

// Shift and plus tapped three times, Shift let go between the taps, 60 ms apart: three steps of Shift in one
// change (in more, where a busy machine handed the program the taps a period apart), which the unit holds
// and the cell shows, and nothing says it was not stored.
TEST_F(UnitaLenta, ThreeTapsOfShiftAndPlusAreOneChangeTheUnitHoldsAndNothingSaysOtherwise) {
    for (Quale q : {Quale::Compensazione, Quale::MappaLambda, Quale::Ritardi}) {
        const Griglia g = Prepara(q);
        ASSERT_FALSE(HasFailure());
        SCOPED_TRACE(g.nome);
        const int prima = g.nellUnita();
        const int verso = prima + 3 * g.grande <= g.massimo ? 1 : -1;
        const char* tasto = verso > 0 ? "KP_Add" : "KP_Subtract";
        const size_t inizio = Ricevute().size(), avvisi = Avvisi();
        const TastiConsegnati tasti(150);
        QStringList tocchi;
        for (int i = 0; i < 3; ++i) tocchi << "keydown" << "Shift_L" << "key" << tasto << "keyup" << "Shift_L" << "sleep" << "0.06";
        ASSERT_TRUE(xdotoolDone(tocchi));
        ASSERT_TRUE(DopoIlRilascio(tasti, g.scrittura, inizio, 1));
        ASSERT_EQ(tasti.Tocchi(), 3);
        // A busy machine may hand the program a tap's release a period or more after its press: the key
        // was down that long, and steps again, as a held key does.
        const int passi = (g.nellUnita() - prima) * verso;
        EXPECT_GE(passi, 3 * g.grande) << "each tap a step of Shift, in the unit";
        EXPECT_LE(passi, tasti.PassiAlPiu() * g.grande) << "more steps than taps and the time they were held";
        EXPECT_LE(Trame(g.scrittura, inizio), 1 + tasti.Pause()) << "a write within a series of taps";
        EXPECT_EQ(Avvisi(), avvisi) << AvvisiDa(avvisi);
        EXPECT_EQ(g.g->TextMatrix(g.r, g.c), g.testo(g.nellUnita())) << "the cell shows what the unit holds";
    }
}

// A key tapped again, or held, while the grid's own write waits or runs: every tap is a step the unit holds,
// written right after that write, with no box at any key; the cell ends showing what the unit holds.
TEST_F(UnitaLenta, StepsMadeWhileTheGridsWriteIsOnItsWayAreAllStoredWithoutABox) {
    for (Quale q : {Quale::Compensazione, Quale::MappaLambda, Quale::Ritardi}) {
        const Griglia g = Prepara(q);
        ASSERT_FALSE(HasFailure());
        for (int ms : {60, 200, 400, 0}) {   // taps that far apart; 0: held for 2 s
            SCOPED_TRACE(std::string(g.nome) + (ms ? ", taps " + std::to_string(ms) + " ms apart" : ", held 2 s"));
            const int prima = g.nellUnita();
            const int verso = prima + 15 * g.piccolo <= g.massimo ? 1 : -1;
            const char* tasto = verso > 0 ? "KP_Add" : "KP_Subtract";
            const size_t inizio = Ricevute().size(), avvisi = Avvisi();
            const TastiConsegnati tasti(150);
            if (ms) {
                ASSERT_TRUE(xdotoolDone({"key", "--delay", QString::number(ms), tasto, tasto, tasto}));
            } else {
                EXPECT_EQ(Tieni(tasto, 2000, g.scrittura, inizio), 0) << "nothing is written while the key is down";
            }
            ASSERT_TRUE(DopoIlRilascio(tasti, g.scrittura, inizio, 1));
            const int passi = (g.nellUnita() - prima) * verso;
            tasti.VerificaPassi(passi, Trame(g.scrittura, inizio));
            EXPECT_GE(passi, tasti.Tocchi()) << "a tap made no step the unit holds";
            EXPECT_EQ(Avvisi(), avvisi) << AvvisiDa(avvisi);
            EXPECT_EQ(g.g->TextMatrix(g.r, g.c), g.testo(g.nellUnita())) << "the cell shows what the unit holds";
        }
    }
}

}  // namespace
