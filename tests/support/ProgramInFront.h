// The program's main window in front under the tests' own X server, connected to the simulated unit, with the
// installer's mouse on it: what the tests that click and press keys through X start from, and what they judge
// the unit by (the frames it received, traced in "trace.txt").
#pragma once
#include "comm/FrmSchermate.h"
#include "support/DeliveredKeys.h"
#include "support/LiveUnit.h"
#include "support/XServer.h"
#include "ui/FlexGrid.h"
#include "ui/TwoRowTabStrip.h"
#include <QCursor>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace xserver {

class ProgramInFront : public ::testing::Test {
protected:
    void SetUp() override {
        const QStringList opzioni = QStringList{"trace=" + unit.path("trace.txt")} + OpzioniUnita();
        if (UnitaNelProcessoCom())
            unit.mapPorts(0, opzioni.join(QLatin1Char(',')).toLocal8Bit());
        else
            ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, opzioni));
        unit.start();
        ASSERT_TRUE(unit.startError.isEmpty()) << unit.startError.toStdString();
        ASSERT_TRUE(unit.waitConnected(60));
        unit.mdi->activateWindow();
        ASSERT_TRUE(unit.waitFor([&] { return unit.mdi->isActiveWindow(); }, 5));
    }

    // The simulated unit's options (a slow unit, say): none unless a test says.
    virtual QStringList OpzioniUnita() const { return {}; }
    // Where the unit runs: served by ecusim, which outlives the communication program and reports what it
    // holds; or inside the communication program, whose clock times its answers, so that a busy machine
    // that keeps a process from running delays them no more than it would a real unit's.
    virtual bool UnitaNelProcessoCom() const { return false; }

    // A click with the mouse in the middle of `zona` of `w`.
    bool Clic(QWidget* w, const QRect& zona) {
        const QPoint p = w->mapToGlobal(zona.center());
        // A move to where the pointer already is brings no motion for xdotool to wait for.
        if (QCursor::pos() == p) return xdotoolDone({"click", "1"});
        return xdotoolDone({"mousemove", "--sync", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    bool Clic(QWidget* w) { return Clic(w, w->rect()); }

    // Chooses a page on the tab strip, as the installer does, and waits for its request to be served.
    void Pagina(int32_t pagina) {
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        ASSERT_TRUE(Clic(schede, schede->tabRect(FrmSchermate::SchedaDellaPagina(pagina))));
        ASSERT_TRUE(unit.waitFor(
            [&] { return ModMain::PaginaAttiva == pagina && ModMain::RichiestaPendente == RicNessuna; }, 60));
    }

    // Picks cell (r, c) of a grid with the mouse: the grid takes the keyboard.
    void Cella(FlexGrid* g, int r, int c) {
        ASSERT_TRUE(Clic(g, g->cellRect(r, c)));
        ASSERT_TRUE(unit.waitFor([&] { return g->hasFocus() && g->Row() == r && g->Col() == c; }, 60));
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

    // Waits until the unit has received every frame the program meant to send, and the program is
    // back to polling: nothing pending for a while of polling after the last key was taken in.
    bool Calma(double secondi = 1.0) {
        QElapsedTimer quieto;
        quieto.start();
        return unit.waitFor([&] {
            if (ModMain::RichiestaPendente != RicNessuna || ModMain::StatoComunicazione != StatoConnesso)
                quieto.restart();
            return quieto.elapsed() > secondi * 1000;
        }, 120);
    }
    // Waits until the program has taken in the release of every key tapped, then until the unit has
    // received at least `scritture` frames of `comando` from frame `da` on, and the program is calm.
    bool DopoIlRilascio(const TastiConsegnati& tasti, uint8_t comando, size_t da, int scritture) {
        return unit.waitFor([&] { return tasti.TuttiSu(); }, 120) &&
               unit.waitFor([&] { return Trame(comando, da) >= scritture; }, 120) && Calma();
    }

    // The boxes and notices shown so far, and the texts of those from number `da` on.
    size_t Avvisi() const { return unit.prompts->shown.size(); }
    std::string AvvisiDa(size_t da) const {
        std::string testi;
        for (size_t i = da; i < unit.prompts->shown.size(); ++i) testi += unit.prompts->shown[i].text.toStdString() + "\n";
        return testi;
    }

    live::LiveUnit unit;
};

}  // namespace xserver
