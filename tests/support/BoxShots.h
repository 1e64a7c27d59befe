// Pictures of the program's own message boxes, for looking at by eye: with the real box presenter in
// place, each box that comes up is photographed with the screen behind it (as the installer sees it
// over the main window), then answered. Header-only: only the picture tests include it.
#pragma once
#include "lingue/ClsLingue.h"
#include "ui/MessageBoxes.h"
#include "ui/QtTranslations.h"
#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QTimer>
#include <functional>
#include <memory>
#include <utility>

namespace fake {

// What to do with a box: the picture's path (empty: none) and the button to press (one of the box's
// own, such as a recovery offer's forget button, by its caption when one is given).
struct RispostaBox {
    RispostaBox(QString f = QString(), QMessageBox::StandardButton p = QMessageBox::Ok, QString d = QString())
        : foto(std::move(f)), pulsante(p), didascalia(std::move(d)) {}
    QString foto;
    QMessageBox::StandardButton pulsante;
    QString didascalia;
};

// Installs the real presenter, with Qt's own button texts in the dictionary's current language as the
// program has them; until the returned timer is dropped, every box is handled by `decidi`. The caller
// puts its own presenter back afterwards.
inline std::unique_ptr<QTimer> FotografaBox(std::function<RispostaBox(const QMessageBox&)> decidi) {
    ui::installMessageBoxPresenter();
    ui::UsaTraduzioniQt(Lingue.IdLingua());
    auto timer = std::make_unique<QTimer>();
    auto visto = std::make_shared<QMessageBox*>(nullptr);
    QObject::connect(timer.get(), &QTimer::timeout, [decidi, visto] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // Handled on the tick after it came up: by then the display server has drawn it.
        if (!box || box != std::exchange(*visto, box)) return;
        *visto = nullptr;
        const RispostaBox r = decidi(*box);
        if (!r.foto.isEmpty()) {
            for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
            QScreen* screen = QGuiApplication::primaryScreen();
            const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
            (shot.isNull() ? box->grab() : shot).save(r.foto);
        }
        for (QAbstractButton* b : box->buttons())
            if (!r.didascalia.isEmpty() && b->text() == r.didascalia) return b->click();
        if (QAbstractButton* b = box->button(r.pulsante)) b->click();
        else box->reject();
    });
    timer->start(50);
    return timer;
}

}  // namespace fake
