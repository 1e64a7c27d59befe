// The caption line across the top of a page window: the page's own tab caption from the dictionary.
#pragma once
#include "lingue/ClsLingue.h"
#include <QFont>
#include <QLabel>
#include <QWidget>

namespace ui {

// The tab caption of a page: the entry `tab` + 1 after "[FrmSchermate]".
inline QString TestoTitoloPagina(int tab) { return Lingue.VoceSezione(QStringLiteral("[FrmSchermate]"), 1 + tab); }

// A bold title label placed at the top left of `page`.
inline QLabel* CreaTitoloPagina(QWidget* page, int tab) {
    auto* l = new QLabel(TestoTitoloPagina(tab), page);
    QFont f = l->font();
    f.setBold(true);
    f.setPointSizeF(f.pointSizeF() * 1.3);
    l->setFont(f);
    l->move(12, 8);
    l->adjustSize();
    return l;
}

inline void AggiornaTitoloPagina(QLabel* l, int tab) {
    l->setText(TestoTitoloPagina(tab));
    l->adjustSize();
}

}  // namespace ui
