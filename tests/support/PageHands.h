// The program's pages driven as an installer drives them: a page opened from its tab once the program has
// connected to the unit served by ecusim, and a drop-down list's item chosen from the keyboard (F4 opens
// the list, the arrow keys walk to the item, Enter takes it). Header-only.
#pragma once
#include "comm/FrmSchermate.h"
#include "pages/service/ReflashFixture.h"
#include "support/LiveUnit.h"
#include "ui/TwoRowTabStrip.h"
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>

namespace hands {

inline void Tasto(QWidget* w, Qt::Key k) {
    QKeyEvent giu(QEvent::KeyPress, k, Qt::NoModifier);
    QKeyEvent su(QEvent::KeyRelease, k, Qt::NoModifier);
    QApplication::sendEvent(w, &giu);
    QApplication::sendEvent(w, &su);
}

// Chooses the item whose text is `testo`; false when the list is not there to be used, does not hold
// the item, or did not open.
inline bool ScegliVoce(QComboBox* lista, const QString& testo) {
    const int voce = lista->findText(testo, Qt::MatchExactly);
    if (voce < 0 || !lista->isVisible() || !lista->isEnabled()) return false;
    Tasto(lista, Qt::Key_F4);
    QAbstractItemView* elenco = lista->view();
    if (!elenco->isVisible()) return false;
    // From no item, the first arrow lands on an end of the list.
    for (int passi = 0; elenco->currentIndex().row() != voce && passi <= lista->count() + 1; ++passi)
        Tasto(elenco, elenco->currentIndex().row() < voce ? Qt::Key_Down : Qt::Key_Up);
    if (elenco->currentIndex().row() != voce) return false;
    Tasto(elenco, Qt::Key_Return);
    return !elenco->isVisible();
}

// Runs the program until what the last choice posted has been carried out and the page redrawn.
inline bool Eseguito(live::LiveUnit& unit) {
    return unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 20);
}

// Starts the program, waits for it to connect and opens `pagina` from its tab.
inline void ApriPagina(live::LiveUnit& unit, int32_t pagina) {
    unit.start();
    ASSERT_TRUE(unit.startError.isEmpty()) << unit.startError.toStdString();
    ASSERT_TRUE(unit.waitConnected(60));
    reflashtest::Clic(unit.mdi->frmSchermate->SSTab1, pagina);
    ASSERT_EQ(ModMain::PaginaAttiva, pagina);
    ASSERT_TRUE(Eseguito(unit));
}

}  // namespace hands
