// Held keys through a real X server: the program's main window on the xcb platform against the real
// communication process and the simulated unit, pinned to one CPU, in an Xvfb of its own with its own
// auto-repeat (see the main of these tests); keys held, let go and tapped with xdotool, pages chosen and
// cells picked with the mouse. What the program did is judged from the frames the simulated unit
// received (its trace file), and from the unit's map and blocks read back. A held key's steps are
// bounded by how long the program saw it down, so that a repeat taken for a new press shows.
#include "link/ModBlck.h"
#include "pages/config/FrmConfig.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/LambdaLogic.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/maps/MapLogic.h"
#include "comm/FrmSchermate.h"
#include "support/LiveUnit.h"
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
#include <map>
#include <unistd.h>

namespace {

using xserver::xdotool;
using xserver::xdotoolDone;

class TastiVeri : public ::testing::Test {
protected:
    void SetUp() override {
        live::StartedInFront(unit);
        if (HasFatalFailure()) return;
    }

    // The frames the simulated unit has received, in order.
    std::vector<QByteArray> Ricevute() const {
        std::vector<QByteArray> frames;
        QFile f(unit.path("trace.txt"));
        if (!f.open(QIODevice::ReadOnly)) return frames;
        for (const QByteArray& riga : f.readAll().split('\n'))
            if (!riga.isEmpty()) frames.push_back(QByteArray::fromHex(riga));
        return frames;
    }
    // How many of the frames from number `da` on carry the unit command `comando`.
    int Trame(uint8_t comando, size_t da) const {
        const auto frames = Ricevute();
        int n = 0;
        for (size_t i = da; i < frames.size(); ++i)
            if (frames[i].size() > 3 && static_cast<uint8_t>(frames[i][3]) == comando) ++n;
        return n;
    }

    // A click with the mouse in the middle of `zona` of `w`.
    bool Clic(QWidget* w, const QRect& zona) {
        const QPoint p = w->mapToGlobal(zona.center());
        return xdotoolDone({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }

    // Chooses a page on the tab strip, as the installer does, and waits for its request to be served.
    void Pagina(int tab, int32_t pagina) {
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        ASSERT_TRUE(Clic(schede, schede->tabRect(tab)));
        ASSERT_TRUE(unit.waitFor(
            [&] { return ModMain::PaginaAttiva == pagina && ModMain::RichiestaPendente == RicNessuna; }, 5));
    }

    // Picks cell (r, c) of a grid with the mouse: the grid takes the keyboard.
    void Cella(FlexGrid* g, int r, int c) {
        ASSERT_TRUE(Clic(g, g->cellRect(r, c)));
        ASSERT_TRUE(unit.waitFor([&] { return g->hasFocus() && g->Row() == r && g->Col() == c; }, 5));
    }

    // Waits until the unit has received every frame the program meant to send, and the program is
    // back to polling.
    bool Calma(double secondi = 1.0) {
        QElapsedTimer quieto;
        quieto.start();
        return unit.waitFor([&] {
            if (ModMain::RichiestaPendente != RicNessuna || ModMain::StatoComunicazione != StatoConnesso)
                quieto.restart();
            return quieto.elapsed() > secondi * 1000;
        }, 20);
    }

    // Holds `tasto` down for `ms` with xdotool (the X server repeating it meanwhile), then lets it go and
    // waits for the program to be calm; returns how many frames of `comando` the unit received while the
    // key was down, from frame `da` on.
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
        EXPECT_TRUE(unit.waitFor([&] { return lasciato; }, ms / 1000.0 + 20));
        osservatore.stop();
        EXPECT_TRUE(Calma());
        return scrittureDurante;
    }

    FrmConfig* GrigliaRitardi();

    // The lambda page with the emulation on and cell (2, 4) of its map picked with the mouse.
    FrmConfLambda* MappaLambda() {
        Pagina(4, PaginaLambda);
        FrmConfLambda* l = unit.mdi->frmConfLambda;
        // The emulation map takes keys while the emulation is on.
        l->CmbAbilEmula->setCurrentIndex(1);
        l->CmbAbilEmula_Click();
        EXPECT_TRUE(unit.waitFor([&] { return l->GrdEmul->isEnabled(); }, 5));
        Cella(l->GrdEmul, 2, 4);
        EXPECT_TRUE(Calma(0.3));
        return l;
    }
    // The element of that cell in block 11 as the unit last reported it.
    static int32_t ElementoDellaCella() {
        return ModBlck::Blocchi[BloccoEmulazioneLambda].Val.at(static_cast<size_t>(lambda::ElementoCella(2, 4)));
    }

    live::LiveUnit unit;
};

// How the program saw a key on a widget: how long it was down, from the first press that reached it to
// the last release; how many presses the page could take: presses of a key that was up (the X server
// reports a key held past its repeat delay as more presses, unflagged, as a machine too busy to let
// xdotool lift the key in time makes it do), with no request waiting (the map drops an edit that would
// begin under a write in progress); and how many more steps those presses may have made while their key
// was seen down (a held key steps once at once and once more per period while down, never more often).
class TastoVisto : public QObject {
public:
    explicit TastoVisto(QWidget* w, int periodoMs) : periodoMs_(periodoMs) {
        w->installEventFilter(this);
        orologio_.start();
    }
    int PassiAlPiu() const { return 2 + static_cast<int>((rilascio_ - pressione_) / periodoMs_); }
    int PressioniAccolte() const { return pressioni_; }
    // The steps of the presses the page took: one each, and one per period each was seen held.
    void VerificaPassi(int passi) const {
        EXPECT_GE(passi, pressioni_) << "a press the page took made no step";
        EXPECT_LE(passi, pressioni_ + passiTenuti_) << "more steps than presses and the time they were held";
    }

protected:
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress && e->type() != QEvent::KeyRelease) return false;
        const auto* k = static_cast<QKeyEvent*>(e);
        if (k->isAutoRepeat()) return false;
        const qint64 ora = orologio_.elapsed();
        if (e->type() == QEvent::KeyPress) {
            if (pressione_ < 0) pressione_ = ora;
            if (giu_.count(k->nativeScanCode()) == 0) {
                giu_[k->nativeScanCode()] = ora;
                if (ModMain::RichiestaPendente == RicNessuna) ++pressioni_;
            }
        } else {
            rilascio_ = ora;
            const auto it = giu_.find(k->nativeScanCode());
            if (it != giu_.end()) {
                passiTenuti_ += static_cast<int>((ora - it->second) / periodoMs_);
                giu_.erase(it);
            }
        }
        return false;
    }

private:
    const int periodoMs_;
    QElapsedTimer orologio_;
    qint64 pressione_ = -1, rilascio_ = -1;
    int pressioni_ = 0, passiTenuti_ = 0;
    std::map<quint32, qint64> giu_;   // the keys down, and since when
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
// inside its own event loop) and answered once the key is up. Counts the dialogs seen open.
struct Tenuta {
    int aperture = 0, apertureDurante = 0;
};

Tenuta TieniInvio(live::LiveUnit& unit, int ms, NelDialogo risposta) {
    Tenuta t;
    QObject proprietario;
    bool lasciato = false, risposto = false;
    QDialog* visto = nullptr;
    QElapsedTimer dalRilascio;
    QTimer osservatore;
    QObject::connect(&osservatore, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (dlg && dlg != visto) {
            ++t.aperture;
            if (!lasciato) ++t.apertureDurante;
        }
        visto = dlg;
        // Once the key is up and the program had its time to act on it, the installer answers.
        if (dlg && lasciato && !risposto && dalRilascio.elapsed() > 400) {
            risposto = true;
            if (risposta == NelDialogo::Esc)
                xdotool(&proprietario, {"key", "Escape"});
            else
                xdotool(&proprietario, {"key", "5", "Return"});
        }
        // A dialog the answer did not close would hold the test in its event loop for ever.
        if (dlg && risposto && dalRilascio.elapsed() > 5000) dlg->reject();
    });
    osservatore.start(5);
    QTimer::singleShot(ms, &proprietario, [&] {
        lasciato = true;
        dalRilascio.start();
        xdotool(&proprietario, {"keyup", "Return"});
    });
    xdotool(&proprietario, {"keydown", "Return"});
    unit.waitFor([&] { return lasciato && dalRilascio.elapsed() > 1500 && !QApplication::activeModalWidget(); },
                 ms / 1000.0 + 20);
    return t;
}

TEST_F(TastiVeri, EnterHeldOnAMapBandOpensTheDialogOnlyWhenLetGoAndWritesNothingUnlessAValueIsConfirmed) {
    Pagina(6, PaginaMappaFasce);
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
    EXPECT_EQ(t.aperture, 1);
    ASSERT_TRUE(Calma());
    const int scritture = Trame(EcuScriviMappa, inizio);
    EXPECT_GE(scritture, 1);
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
    }, 20));
    EXPECT_EQ(CelleDiverse(ModBlck::MappaCorrezione, scritta), 0);
}

// The configuration page's delay grid, with cell (1, 3) picked with the mouse.
FrmConfig* TastiVeri::GrigliaRitardi() {
    Pagina(1, PaginaConfigurazione);
    FrmConfig* c = unit.mdi->frmConfig;
    // The delay grid is on the hidden panel: a list of the page takes the keyboard (its list closed
    // again), then the chord opens the panel.
    EXPECT_TRUE(Clic(c->CmbNumCilindri, c->CmbNumCilindri->rect()));
    EXPECT_TRUE(xdotoolDone({"key", "Escape"}));
    EXPECT_TRUE(unit.waitFor([&] { return c->CmbNumCilindri->hasFocus() && !QApplication::activePopupWidget(); }, 5));
    EXPECT_TRUE(xdotoolDone({"keydown", "Control_L", "keydown", "Shift_L", "keydown", "Alt_L", "key", "j", "keyup",
                             "Alt_L", "keyup", "Shift_L", "keyup", "Control_L"}));
    EXPECT_TRUE(unit.waitFor([&] { return c->GrdTemp->isVisible(); }, 5));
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

    const TastoVisto tasto(c->GrdTemp, 150);
    EXPECT_EQ(Tieni("KP_Add", 1200, EcuScriviBlocco6, inizio), 0) << "nothing is written while the key is down";
    EXPECT_EQ(Trame(EcuScriviBlocco6, inizio), 1);
    const int dopo = c->GrdTemp->TextMatrix(1, 3).toInt();
    EXPECT_GE(dopo - prima, 4) << "about one step per 150 ms while held";
    EXPECT_LE(dopo - prima, tasto.PassiAlPiu()) << "a repeat of the key taken for a new press";
    // The unit's block 6, read back after the write, holds what the grid shows.
    c->AggiornaSelezioni();
    EXPECT_EQ(c->GrdTemp->TextMatrix(1, 3).toInt(), dopo);
}

// A long series of quick taps, 60 ms apart on a period of 150 ms: every tap the page took is a step, and
// the unit's block 6, written once the series is over, holds them all. A busy machine may deliver the
// taps further apart than the period (a press then meets the write of the series before, and is not
// taken), or keep a key down past the X server's repeat delay (it then steps as a held key).
TEST_F(TastiVeri, SeventyQuickTapsOnTheDelayGridAreAStepEachInTheUnit) {
    constexpr int Tocchi = 70;
    FrmConfig* c = GrigliaRitardi();
    ASSERT_FALSE(HasFailure());
    const int prima = c->GrdTemp->TextMatrix(1, 3).toInt();
    // Room for every step down; the delays go from 0 up.
    const bool giu = prima >= Tocchi;
    const size_t inizio = Ricevute().size();
    const TastoVisto tasto(c->GrdTemp, 150);
    QStringList tasti{"key", "--delay", "60"};
    for (int i = 0; i < Tocchi; ++i) tasti << (giu ? "KP_Subtract" : "KP_Add");
    ASSERT_TRUE(xdotoolDone(tasti));
    ASSERT_TRUE(unit.waitFor([&] { return Trame(EcuScriviBlocco6, inizio) >= 1; }, 20));
    ASSERT_TRUE(Calma());
    EXPECT_GE(tasto.PressioniAccolte(), 65) << "past 64 taps in one series";
    const int passi = (c->GrdTemp->TextMatrix(1, 3).toInt() - prima) * (giu ? -1 : 1);
    tasto.VerificaPassi(passi);
    // The unit's block 6, read back after the write, holds what the grid shows.
    c->AggiornaSelezioni();
    EXPECT_EQ((c->GrdTemp->TextMatrix(1, 3).toInt() - prima) * (giu ? -1 : 1), passi);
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
    const TastoVisto tasto(c->GrdTemp, 150);
    const QString io = QString::number(::getpid());
    ASSERT_TRUE(QProcess::startDetached(
        QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("kill -STOP %1; xdotool keydown KP_Add; sleep 0.6; "
                                                                    "xdotool keyup KP_Add; kill -CONT %1")
                                                         .arg(io)}));
    ASSERT_TRUE(unit.waitFor([&] { return Trame(EcuScriviBlocco6, inizio) >= 1; }, 20));
    ASSERT_TRUE(Calma());
    EXPECT_EQ(tasto.PressioniAccolte(), 1);
    EXPECT_EQ(Trame(EcuScriviBlocco6, inizio), 1);
    // As the unit holds it after the write.
    tasto.VerificaPassi(c->GrdTemp->TextMatrix(1, 3).toInt() - prima);
}

TEST_F(TastiVeri, EachTapOfPlusOnTheLambdaMapIsOneStepAndOneWrite) {
    FrmConfLambda* l = MappaLambda();
    const size_t inizio = Ricevute().size();
    QStringList valori{l->GrdEmul->TextMatrix(2, 4)};
    for (int tocco = 1; tocco <= 3; ++tocco) {
        ASSERT_TRUE(xdotoolDone({"key", "KP_Add"}));
        ASSERT_TRUE(unit.waitFor([&] { return Trame(EcuScriviBlocco11, inizio) >= tocco; }, 20)) << tocco;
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

// Taps faster than the map's period of 150 ms: each press and release is one step, and the unit holds
// the map cell three steps up (one step is one unit of the cell's element in block 11). A machine busy
// enough to hold the taps back can deliver them further apart than the period, a press then meeting the
// write of the one before: the steps are those of the presses the page could take.
TEST_F(TastiVeri, TapsOfPlus60MsApartOnTheLambdaMapAreAStepEach) {
    FrmConfLambda* l = MappaLambda();
    const size_t inizio = Ricevute().size();
    const int32_t prima = ElementoDellaCella();
    const TastoVisto tasto(l->GrdEmul, 150);
    ASSERT_TRUE(xdotoolDone({"key", "--delay", "60", "KP_Add", "KP_Add", "KP_Add"}));
    ASSERT_TRUE(unit.waitFor([&] { return Trame(EcuScriviBlocco11, inizio) >= 1; }, 20));
    ASSERT_TRUE(Calma());
    EXPECT_GE(tasto.PressioniAccolte(), 2);
    tasto.VerificaPassi(ElementoDellaCella() - prima);   // as the unit holds it after the write
}

TEST_F(TastiVeri, PlusHeldOnTheLambdaMapStepsWhileHeldAndWritesOnceAfterTheRelease) {
    FrmConfLambda* l = MappaLambda();
    const size_t inizio = Ricevute().size();
    const int32_t prima = ElementoDellaCella();
    const TastoVisto tasto(l->GrdEmul, 150);
    EXPECT_EQ(Tieni("KP_Add", 1200, EcuScriviBlocco11, inizio), 0) << "nothing is written while the key is down";
    EXPECT_EQ(Trame(EcuScriviBlocco11, inizio), 1);
    const int passi = ElementoDellaCella() - prima;
    EXPECT_GE(passi, 4) << "about one step per 150 ms while held";
    EXPECT_LE(passi, tasto.PassiAlPiu()) << "a repeat of the key taken for a new press";
}

}  // namespace

