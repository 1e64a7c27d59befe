// A drop-down list driven as an installer drives it from the keyboard: F4 opens it, the arrow keys walk
// to the item and Enter takes it. Header-only.
#pragma once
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

}  // namespace hands
