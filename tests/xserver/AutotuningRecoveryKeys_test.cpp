// The boxes about an autotuning run's saved settings through a real X server, answered with real keys
// (xdotool's Return, keypad Enter and Escape) and the mouse: the offer of this unit's settings and its
// forget confirmation, the box of a file that cannot be read, and the box naming another unit's settings.
// Enter takes each box's default, Escape its safe answer, and neither ever writes to the unit, arms a
// run or forgets the file; only Forget... and Yes to its confirmation do, and then the page says that
// Start may be pressed again. Judged from the file, what the main window's tick is asked for, the frames
// the unit received and the page.
#include "comm/FrmSchermate.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "support/LiveUnit.h"
#include "support/XServer.h"
#include "ui/MessageBoxes.h"
#include "ui/TwoRowTabStrip.h"
#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <optional>

namespace {

using xserver::xdotool;
using xserver::xdotoolDone;

// Where a box came from: Start on the page (this unit's settings, a damaged file), or the offer after a
// connection (another unit's).
enum class Scena { Propria, Illeggibile, Altra };

class TastiRecupero : public ::testing::Test {
protected:
    void SetUp() override {
        live::StartedInFront(unit);
        if (HasFatalFailure()) return;
        TwoRowTabStrip* schede = unit.mdi->frmSchermate->SSTab1;
        ASSERT_TRUE(Clic(schede, schede->tabRect(PaginaTaratura)));
        ASSERT_TRUE(unit.waitFor([] { return ModMain::PaginaAttiva == PaginaTaratura; }, 60));
        ui::installMessageBoxPresenter();
    }
    void TearDown() override { ModMain::FlagAvviaTaratura = 0; }

    // Clicks go without xdotool's --sync: the pointer may already stand where the click goes (the same
    // button, case after case), and xdotool would wait for a move that never comes.
    bool Clic(QWidget* w, const QRect& zona) {
        const QPoint p = w->mapToGlobal(zona.center());
        return xdotoolDone({"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
    }
    // Frames the unit received that write to it (blocks 2, 3, the maps).
    int Scritture() const {
        QFile f(unit.path("trace.txt"));
        if (!f.open(QIODevice::ReadOnly)) return 0;
        int n = 0;
        for (const QByteArray& riga : f.readAll().split('\n')) {
            const QByteArray frame = QByteArray::fromHex(riga);
            if (frame.size() > 3 && QByteArray("\x10\x11\x13\x17\x32").contains(frame[3])) ++n;
        }
        return n;
    }

    // The scene's file, then its box opened and answered step by step: a key name for xdotool, or
    // "Forget"/"Yes" for a button clicked with the mouse. Each step goes to the box up at that moment.
    void Rispondi(Scena scena, const QStringList& passi) {
        TaraturaSospesa::Salvataggio s{IdentitaDaTabella(), QDateTime::currentDateTime(), ModBlck::Blocchi[BloccoStato],
                                       ModBlck::Blocchi[BloccoConfigurazione], ModBlck::MappaObd, std::nullopt};
        if (scena == Scena::Altra) s.centralina.produzione = std::array<int32_t, 4>{77, 5, 40, 8};
        QString errore;
        ASSERT_TRUE(TaraturaSospesa::Scrivi(s, errore)) << errore.toStdString();
        path = TaraturaSospesa::Path(s.centralina);
        if (scena == Scena::Illeggibile) {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("Produzione=1234:42:3:9\r\n");
        }
        scrittePrima = Scritture();

        QObject proprietario;
        QStringList resto = passi;
        QTimer osservatore;
        QObject::connect(&osservatore, &QTimer::timeout, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Marked once answered: the next box may be built where this one was.
            if (!box || !box->isVisible() || box->property("risposto").toBool()) return;
            if (!box->isActiveWindow()) return box->activateWindow();
            if (resto.isEmpty()) return box->reject();   // more boxes than steps: the test fails below
            box->setProperty("risposto", true);
            const QString passo = resto.takeFirst();
            riquadri << box->text();
            if (passo == QLatin1String("Forget") || passo == QLatin1String("Yes")) {
                const QString didascalia = passo == QLatin1String("Yes") ? box->button(QMessageBox::Yes)->text()
                                                                          : IdentitaCentralina::TestoDimentica();
                for (QAbstractButton* b : box->buttons())
                    if (b->text() == didascalia) {
                        const QPoint p = b->mapToGlobal(b->rect().center());
                        xdotool(&proprietario, {"mousemove", QString::number(p.x()), QString::number(p.y()),
                                                "click", "1"});
                    }
                return;
            }
            xdotool(&proprietario, {"key", passo});
        });
        osservatore.start(20);
        if (scena == Scena::Altra) {
            unit.mdi->frmAutotuning->OffriTaraturaSospesa(FrmAutotuning::Occasione::Collegamento);
        } else {
            // Start clicked with the mouse; the box it opens holds the click's handler until answered.
            QPushButton* avvio = unit.mdi->frmAutotuning->CmdCalStart;
            const QPoint p = avvio->mapToGlobal(avvio->rect().center());
            xdotool(&proprietario, {"mousemove", QString::number(p.x()), QString::number(p.y()), "click", "1"});
            ASSERT_TRUE(unit.waitFor([&] { return resto.isEmpty() && !QApplication::activeModalWidget(); }, 20));
        }
        EXPECT_TRUE(resto.isEmpty()) << "steps left: " << resto.join(QLatin1Char(' ')).toStdString();
        unit.waitFor([] { return false; }, 0.5);   // the tick would serve a request now
    }

    // Nothing asked of the unit or the run, the file where it was.
    void NullaCambiato(const char* passi) {
        SCOPED_TRACE(passi);
        EXPECT_TRUE(QFile::exists(path));
        EXPECT_EQ(TaraturaSospesa::FlagScrittura, TaraturaSospesa::NessunaScrittura);
        EXPECT_EQ(ModMain::FlagAvviaTaratura, 0);
        EXPECT_NE(ModMain::StatoComunicazione, StatoTaratura);
        EXPECT_EQ(Scritture(), scrittePrima);
    }

    // The scene's box answered with each key, and through Forget... its confirmation too: nothing changes,
    // the box (and the confirmation) shown. `offerta`: the start of the box's text; `pagina`: what the
    // page says after Start left the settings for later.
    void OgniTasto(Scena scena, const QString& offerta, std::optional<ModTaratura::Testo> pagina) {
        const QString conferma = ModTaratura::Messaggio(ModTaratura::Testo::SospesaConfermaDimentica).section(QLatin1Char('%'), 0, 0);
        for (const QStringList& passi : {QStringList{"Return"}, QStringList{"KP_Enter"}, QStringList{"Escape"},
                                         QStringList{"Forget", "Return"}, QStringList{"Forget", "KP_Enter"},
                                         QStringList{"Forget", "Escape"}}) {
            const QByteArray nome = passi.join(QLatin1Char(' ')).toLatin1();
            SCOPED_TRACE(nome.constData());
            riquadri.clear();
            ASSERT_NO_FATAL_FAILURE(Rispondi(scena, passi));
            NullaCambiato(nome.constData());
            ASSERT_EQ(riquadri.size(), passi.size());
            EXPECT_TRUE(riquadri[0].startsWith(offerta)) << riquadri[0].toStdString();
            if (passi.size() == 2) {
                EXPECT_TRUE(riquadri[1].startsWith(conferma)) << riquadri[1].toStdString();
            }
            if (pagina) {
                EXPECT_EQ(unit.mdi->frmAutotuning->LblCalMsg->text(),
                          QStringLiteral("\n\n") + ModTaratura::Messaggio(*pagina).arg(QDir::toNativeSeparators(path)));
            }
        }
    }

    // Forget... and Yes at Start, after the page said why nothing started: gone, still nothing written or
    // started, and the page back to its start prompt.
    void Dimentica(Scena scena) {
        ASSERT_NO_FATAL_FAILURE(Rispondi(scena, {"Forget", "Yes"}));
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(ModMain::FlagAvviaTaratura, 0);
        EXPECT_EQ(Scritture(), scrittePrima);
        FrmAutotuning* pagina = unit.mdi->frmAutotuning;
        EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + pagina->Str_InizioTaratura);
    }

    live::LiveUnit unit;
    QString path;
    int scrittePrima = 0;
    QStringList riquadri;   // the texts of the boxes answered
};

QString Inizio(ModTaratura::Testo t) { return ModTaratura::Messaggio(t).section(QLatin1Char('%'), 0, 0); }

TEST_F(TastiRecupero, TheOfferOfThisUnitsSettingsAndItsForgetConfirmationKeepThemOnEveryKey) {
    OgniTasto(Scena::Propria, Inizio(ModTaratura::Testo::SospesaStessaCentralina), ModTaratura::Testo::NonAvviataSospesa);
    ASSERT_NO_FATAL_FAILURE(Dimentica(Scena::Propria));
}

TEST_F(TastiRecupero, TheBoxOfAFileThatCannotBeReadTakesNothingOutOfCalibrationModeOnAKey) {
    OgniTasto(Scena::Illeggibile, Inizio(ModTaratura::Testo::IlleggibileStessaCentralina),
              ModTaratura::Testo::NonAvviataIlleggibile);
    ASSERT_NO_FATAL_FAILURE(Dimentica(Scena::Illeggibile));
}

TEST_F(TastiRecupero, TheBoxNamingAnotherUnitsSettingsKeepsThemOnEveryKey) {
    OgniTasto(Scena::Altra, Inizio(ModTaratura::Testo::SospesaAltraCentralina), std::nullopt);
    ASSERT_NO_FATAL_FAILURE(Rispondi(Scena::Altra, {"Forget", "Yes"}));
    EXPECT_FALSE(QFile::exists(path));
}

}  // namespace
