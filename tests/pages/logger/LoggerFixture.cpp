// The logger page's fixture (see LoggerFixture.h).
#include "LoggerFixture.h"
#include "support/LiveUnit.h"
#include "support/TestWindow.h"
#include "LoggerSupport.h"
#include "comm/ConfigFile.h"
#include "comm/FrmSchermate.h"
#include "comm/PortPanel.h"
#include "lingue/ClsLingue.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/FileDialogs.h"
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace loggertest {

namespace {

// Where a click lands by default: the middle of the widget, or an option button's indicator (a
// click right of its text misses it, as it would for a person).
QPoint Punto(QWidget* w, QPoint p) {
    // Only x is tested: a negative one, like the header's default of (-1, -1), asks for the
    // default spot. A point with x of 0 or more goes through unchanged, even outside the widget.
    if (p.x() >= 0) return p;
    if (qobject_cast<QRadioButton*>(w)) return QPoint(7, w->height() / 2);
    return w->rect().center();
}

// `p` is in the widget's own coordinates, and `premuti` holds the buttons still down once the
// event has happened. sendEvent delivers before returning, so the widget's handlers have already
// run when the caller goes on.
void Mouse(QWidget* w, QEvent::Type tipo, Qt::MouseButton b, QPoint p, Qt::MouseButtons premuti) {
    const QPointF locale = Punto(w, p);
    QMouseEvent e(tipo, locale, w->mapToGlobal(locale), b, premuti, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

}  // namespace

// A press counts its own button among those held and a release does not, which is what Qt reports
// in buttons().
void Premi(QWidget* w, Qt::MouseButton b, QPoint p) { Mouse(w, QEvent::MouseButtonPress, b, p, b); }
void Rilascia(QWidget* w, Qt::MouseButton b, QPoint p) { Mouse(w, QEvent::MouseButtonRelease, b, p, Qt::NoButton); }
void Clicca(QWidget* w, Qt::MouseButton b, QPoint p) {
    Premi(w, b, p);
    Rilascia(w, b, p);
}
// No button is held, so this is a hover, even between Premi and Rilascia.
void Muovi(QWidget* w, QPoint p) { Mouse(w, QEvent::MouseMove, Qt::NoButton, p, Qt::NoButton); }

void Tasto(QWidget* w, QEvent::Type tipo, int key, bool autoRepeat) {
    QKeyEvent e(tipo, key, Qt::NoModifier, QString(), autoRepeat);
    QApplication::sendEvent(w, &e);
}

// The condition is tested before the clock, so one that already holds succeeds even with `ms` at
// 0, and the last batch of events still gets its check before the wait gives up.
bool Attendi(const std::function<bool()>& fatto, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fatto()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void LoggerPage::SetUp() {
    LinkTest::SetUp();
    ASSERT_TRUE(fake::RadiceDiProva(root));
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    for (const char* f : {"lng/OsciSetUp.ini", "lng/OsciList.ini"})
        ASSERT_TRUE(QFile::copy(SorgenteDati(f), Radice(QString::fromLatin1(f))));
    // QFile::copy carries the source's permissions over, so a read-only original would leave a
    // copy that cannot be written.
    QFile::setPermissions(Radice(QStringLiteral("lng/OsciSetUp.ini")), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    ScriviFile(Radice(QStringLiteral("lng/Dm3.con")), "0\r\n");
    Lingue.SetPathDizionario(installedFile(QStringLiteral("lng/Dm3.diz")));
    Lingue.SetPathAttualeLingua(Radice(QStringLiteral("lng/Dm3.con")));
    ASSERT_TRUE(Lingue.LoadDizionario());
    // Read, changed and written back whole, so the block's other bytes keep their values.
    ByteString b3 = link->blockData(BloccoConfigurazione);
    b3[0] = 4;   // coils
    b3[1] = 4;   // cylinders
    link->setBlockData(BloccoConfigurazione, b3);
    ModPipe::RispostaModo = 0;
    link->mode = 0;
    DatiVivi({{37, 1}, {32, 5000}});

    mdi = fake::FinestraDiProva();
    mdi->resize(1280, 900);
    mdi->show();
    Tick();   // connects
    ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
    page = mdi->frmLogger;
    mdi->frmSchermate->SSTab1->setTab(10);   // the logger's tab
    ASSERT_EQ(ModMain::PaginaAttiva, PaginaLogger);
    QCoreApplication::processEvents();
    // Boxes shown while connecting are dropped, so Box counts only what the test itself causes.
    prompts->shown.clear();
}

void LoggerPage::TearDown() {
    dialogs::setChooser(nullptr);
    mdi.reset();
    live::LiveUnit::ForgetRecording();
    LinkTest::TearDown();
}

// The path is captured by value and the request ignored: each later dialog gets the same answer
// until another Scegli or TearDown.
void LoggerPage::Scegli(const QString& path) {
    dialogs::setChooser([path](const dialogs::FileRequest&) { return path; });
}

int LoggerPage::Box(const QString& testo) const {
    int n = 0;
    for (const prompt::Box& b : prompts->shown)
        if (b.text == testo) ++n;
    return n;
}

QString LoggerPage::Messaggio(int n) { return Lingue.VoceSezione(QStringLiteral("[Msg_Logger]"), n); }

void LoggerPage::DatiVivi(std::initializer_list<std::pair<int, int>> grezzi) {
    const ByteString f = RispostaViva(grezzi);
    // Skips the reply's first 5 bytes and keeps at most the next 95.
    link->setBlockData(BloccoMisure, f.substr(5, 95));
}

void LoggerPage::ScriviLog(const QString& path, int n, bool conConfigurazione) {
    QByteArray testo = "0 TimerApi_uSec 1000 Now x\r\n";
    for (int s = 0; s < n; ++s) {
        // For s = 2 the record is at 150 ms, with 2020 for quantity 15 and 1002 for quantity 33;
        // the others stay constant.
        const ByteString r = RispostaViva({{15, 2000 + 10 * s}, {7, 3000}, {33, 1000 + s}, {35, 200}, {32, 5000}, {37, 1}});
        const QByteArray tempo = QByteArray::number(50 + 50 * s);
        testo += "CMD_READ_MEM1\r\n" + tempo + " T 4102032161\r\n" + tempo + " R " +
                 QByteArray(r.data(), static_cast<qsizetype>(r.size())).toHex().toUpper() + "\r\n";
    }
    ScriviFile(path, testo);
    if (conConfigurazione) {
        ASSERT_EQ(ConfigFile::SalvaCentralinaSuFile(path + ".var"), ConfigFile::Esito::Riuscito);
    }
}

// The answer must be set before the click, whose handler runs inside Clicca.
void LoggerPage::Apri(const QString& path) {
    Scegli(path);
    Clicca(page->CmdOpen);
    Tick();   // unconnected work, the configuration loaded, the log opened
}

}  // namespace loggertest
