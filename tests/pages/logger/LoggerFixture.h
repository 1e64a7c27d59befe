// The logger page inside the main window against the fake unit: an installation root of the test's
// own with the installed trace set-up and quantity list, the installed dictionary, scripted boxes
// and file dialogs, the main window connected with its timers stopped; and real mouse and key events.
#pragma once
#include "comm/MDIFrm.h"
#include "pages/logger/FrmLogger.h"
#include "support/FakeLink.h"
#include <QEvent>
#include <QPoint>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace loggertest {

// Real events, delivered as the window system would.
void Premi(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint p = QPoint(-1, -1));
void Rilascia(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint p = QPoint(-1, -1));
void Clicca(QWidget* w, Qt::MouseButton b = Qt::LeftButton, QPoint p = QPoint(-1, -1));
void Muovi(QWidget* w, QPoint p);
void Tasto(QWidget* w, QEvent::Type tipo, int key, bool autoRepeat = false);
// Runs the event loop until `fatto` holds or `ms` milliseconds have passed.
bool Attendi(const std::function<bool()>& fatto, int ms = 2000);

class LoggerPage : public fake::LinkTest {
protected:
    void SetUp() override;
    void TearDown() override;

    void Tick() { mdi->Timer1_Timer(); }
    QString Radice(const QString& relative) const { return root.filePath(relative); }
    // The next file dialog answers with this path ("" cancels).
    void Scegli(const QString& path);
    // Boxes shown whose text is exactly `testo`.
    int Box(const QString& testo) const;
    static QString Messaggio(int n);   // [Msg_Logger] + n
    // Live data the fake unit reports next: block 1's data bytes with these raw values.
    void DatiVivi(std::initializer_list<std::pair<int, int>> grezzi);
    // A log of `n` records 50 ms apart from 50 ms on, with rising values, saved at `path` (and
    // its configuration file beside it when asked).
    void ScriviLog(const QString& path, int n, bool conConfigurazione);
    // Opens a log through the page's button and the main window's ticks.
    void Apri(const QString& path);

    QTemporaryDir root;
    std::unique_ptr<MDIFrm> mdi;
    FrmLogger* page = nullptr;
};

}  // namespace loggertest
