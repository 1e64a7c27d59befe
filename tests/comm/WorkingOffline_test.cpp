// The program against the real communication process and a unit served from a process of its own, on the
// virtual clock: the unit lost while its port's device is gone, the search naming that device, and after
// Stop no page showing a live value as current; the unit lost and found again by itself, the search saying
// why and the installer's page coming back.
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "comm/StatusTexts.h"
#include "pages/config/FrmConfig.h"
#include "pages/dashboard/DashboardLogic.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/dashboard/FrmGenerale.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "support/LiveUnit.h"
#include "support/Screens.h"
#include "ui/PictureBox.h"
#include "ui/Shape.h"
#include "ui/TwoRowTabStrip.h"
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <functional>

using live::LiveUnit;

namespace {

// Brings up a page as its tab does, and lets the page refresh run a few times.
void Mostra(LiveUnit& unit, int32_t pagina) {
    unit.mdi->frmSchermate->SSTab1->setTab(FrmSchermate::SchedaDellaPagina(pagina));
    ASSERT_EQ(ModMain::PaginaAttiva, pagina);
    unit.waitFor([] { return false; }, 0.5);
}

// The colours of an LED panel, one number each.
QString Led(const std::array<Shape*, 7>& led) {
    QStringList colori;
    for (const Shape* s : led) colori << QString::number(s->backColor());
    return colori.join(QLatin1Char(' '));
}

// A part of what the search says that is known before it runs: the text up to the first argument the
// test cannot know (the time of day).
QString Fino(const QString& testo, const QString& segnaposto) { return testo.left(testo.indexOf(segnaposto)); }

// What a page shows of the unit's live data, read from its controls, and what it shows without a unit.
struct Vista {
    const char* nome;
    int32_t pagina;
    std::function<QString(MDIFrm&)> mostrato;
    std::function<QString(MDIFrm&)> senzaUnita;
};

QString Visibile(const QWidget* w) { return w->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"); }

const QString Niente = dashboard::NonDisponibile;
const QString Spenti = QStringLiteral("0 0 0 0 0 0 0");

const Vista Viste[] = {
    {"engine speed", PaginaGenerale, [](MDIFrm& m) { return m.frmGenerale->LabelRPM->text(); }, [](MDIFrm&) { return Niente; }},
    {"gas time", PaginaGenerale, [](MDIFrm& m) { return m.frmGenerale->GasLabel->text(); }, [](MDIFrm&) { return Niente; }},
    {"key", PaginaGenerale, [](MDIFrm& m) { return m.frmGenerale->LblKey->text(); }, [](MDIFrm&) { return Niente; }},
    {"gas valves", PaginaGenerale, [](MDIFrm& m) { return m.frmGenerale->LblEv1->text(); }, [](MDIFrm&) { return Niente; }},
    {"fuel", PaginaGenerale, [](MDIFrm& m) { return m.frmGenerale->LblAlim->text(); }, [](MDIFrm&) { return Niente; }},
    {"link", PaginaGenerale, [](MDIFrm& m) { return m.frmGenerale->LblCom->text(); },
     [](MDIFrm& m) { return m.frmGenerale->Str_ECUPlugOFF; }},
    {"switch on the general page", PaginaGenerale, [](MDIFrm& m) { return Led(m.frmGenerale->ShpLevAct); },
     [](MDIFrm&) { return Spenti; }},
    {"status bar engine speed", PaginaCompensazioni, [](MDIFrm& m) { return m.frmBar->TxtBarRpm->text(); },
     [](MDIFrm&) { return Niente; }},
    {"status bar gas time", PaginaCompensazioni, [](MDIFrm& m) { return m.frmBar->TxtBarIGa->text(); },
     [](MDIFrm&) { return Niente; }},
    {"switch panel", PaginaCompensazioni, [](MDIFrm& m) { return Led(m.frmCommutatore->ShpLevAct); },
     [](MDIFrm&) { return Spenti; }},
    {"reducer temperature point", PaginaCompensazioni, [](MDIFrm& m) { return Visibile(m.frmCompensa->PctGrdTempRid); },
     [](MDIFrm&) { return QStringLiteral("hidden"); }},
    {"injector 1 gas time", PaginaIniettori, [](MDIFrm& m) { return m.frmInjSet->LblTimeGas[0]->text(); },
     [](MDIFrm&) { return Niente; }},
    {"gas pressure on the error page", PaginaErrori, [](MDIFrm& m) { return m.frmError->lblPressGas->text(); },
     [](MDIFrm&) { return Lingue.VoceSezione(QStringLiteral("[FrmBar]"), 2) + QStringLiteral(": ----"); }},
    {"gas level", PaginaConfigurazione, [](MDIFrm& m) { return m.frmConfig->LblSensValNoFiltrato->text(); },
     [](MDIFrm&) { return QStringLiteral("- - -"); }},
    {"lambda working point", PaginaLambda, [](MDIFrm& m) { return Visibile(m.frmConfLambda->PicMtx); },
     [](MDIFrm&) { return QStringLiteral("hidden"); }},
    {"map working point", PaginaMappaFasce, [](MDIFrm& m) { return Visibile(m.frmMatrix->PicMtx); },
     [](MDIFrm&) { return QStringLiteral("hidden"); }},
};

}  // namespace

// The unit runs its engine on gas, key on; then its cable is pulled: it answers nothing, and the device of
// its port (USB) is gone. The search names that device while it goes on; after Stop the title says the
// program works offline, and no page shows a live value as current: every one shown while connected reads
// "---" (or its page's own word for nothing), the working points are gone and the switch LEDs are dark.
TEST(WorkingOffline, TheMissingDeviceIsNamedAndNothingShowsAsLiveAfterStop) {
    LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0, {QStringLiteral("rpm=791"), QStringLiteral("key=on"), QStringLiteral("fuel=gas")});
    unit.start();
    unit.mdi->resize(1100, 820);
    ASSERT_TRUE(unit.waitConnected(60));
    std::vector<QString> collegata;
    for (const Vista& v : Viste) {
        SCOPED_TRACE(v.nome);
        ASSERT_NO_FATAL_FAILURE(Mostra(unit, v.pagina));
        collegata.push_back(v.mostrato(*unit.mdi));
        // Connected, the page shows the unit's live value: the check below is not one it always passes.
        EXPECT_NE(collegata.back(), v.senzaUnita(*unit.mdi));
    }
    ASSERT_NO_FATAL_FAILURE(Mostra(unit, PaginaGenerale));

    QByteArray mappa;
    for (int n = 0; n <= 19; ++n) mappa += QByteArray::number(n) + "=/nonexistent/tty" + QByteArray::number(n) + "\r\n";
    unit.write("bin/Ports.ini", mappa);
    unit.control("mute=1");
    const QString manca = StatusTexts::Messaggio(StatusTexts::Testo::DispositivoMancante)
                              .arg(QStringLiteral("USB"), QStringLiteral("/nonexistent/tty0"),
                                   QDir::toNativeSeparators(unit.path("bin/Ports.ini")));
    const QString perduta =
        Fino(StatusTexts::Messaggio(StatusTexts::Testo::UnitaMuta).arg(QStringLiteral("USB"), QStringLiteral("\x01")),
             QStringLiteral("\x01"));
    // The search runs inside one tick: what it says is read, and Stop pressed, from a timer within its waits;
    // round after round of every port, or (it never says it) ten rounds.
    QString nota;
    const auto guarda = unit.every(20, [&] {
        if (!nota.isEmpty() || !unit.mdi->frmRicercaPorta->isVisible()) return;
        const QString ora = unit.mdi->frmRicercaPorta->LblNote->text();
        const size_t aperture = unit.portsOpened().size();
        if (aperture < 60 || (!ora.contains(manca) && aperture < 200)) return;
        nota = ora;
        unit.mdi->frmRicercaPorta->CmdStop->click();
    });
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 600));
    EXPECT_TRUE(nota.startsWith(perduta)) << nota.toStdString();
    EXPECT_TRUE(nota.endsWith(manca)) << nota.toStdString();
    EXPECT_TRUE(unit.mdi->windowTitle().contains(Lingue.Voce(7)));

    for (size_t i = 0; i < std::size(Viste); ++i) {
        const Vista& v = Viste[i];
        SCOPED_TRACE(v.nome);
        ASSERT_NO_FATAL_FAILURE(Mostra(unit, v.pagina));
        EXPECT_EQ(v.mostrato(*unit.mdi).toStdString(), v.senzaUnita(*unit.mdi).toStdString())
            << "connected it showed " << collegata[i].toStdString();
    }
}

// The unit lost while the installer works on the compensation page, and found again by the search at once:
// the search says why it looks for the unit again, and the page comes back, not the general page. The unit
// falls silent for one read, or the communication program stops and is started again.
TEST(WorkingOffline, AUnitLostAndFoundAgainIsSaidAndThePageComesBack) {
    const struct {
        const char* nome;
        std::function<void(LiveUnit&)> perdi;
        std::function<QString()> motivo;
    } casi[] = {
        {"the unit silent for one read", [](LiveUnit& u) { u.control("refuse=0C:1"); },
         [] {
             return Fino(StatusTexts::Messaggio(StatusTexts::Testo::UnitaMuta).arg(QStringLiteral("USB"), QStringLiteral("\x01")),
                         QStringLiteral("\x01"));
         }},
        {"the communication program stopped", [](LiveUnit&) { LiveUnit::killPrjCom(); },
         [] { return Fino(StatusTexts::Messaggio(StatusTexts::Testo::ProcessoRiavviato).arg(QStringLiteral("\x01")), QStringLiteral("\x01")); }},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        unit.serveFromEcusim(0);
        unit.start();
        ASSERT_TRUE(unit.waitConnected(60));
        ASSERT_NO_FATAL_FAILURE(Mostra(unit, PaginaCompensazioni));
        QString nota;
        const auto guarda = unit.every(5, [&] {
            if (nota.isEmpty() && unit.mdi->frmRicercaPorta->isVisible()) nota = unit.mdi->frmRicercaPorta->LblNote->text();
        });
        const size_t prima = unit.requests.size();
        c.perdi(unit);
        ASSERT_TRUE(unit.waitFor([&] { return unit.portsOpened(prima).size() >= 1 && ModMain::StatoComunicazione == StatoConnesso; }, 60));
        EXPECT_TRUE(nota.startsWith(c.motivo())) << nota.toStdString();
        EXPECT_EQ(ModMain::PaginaAttiva, PaginaCompensazioni);
        EXPECT_TRUE(unit.mdi->frmCompensa->isVisible());
        EXPECT_TRUE(unit.mdi->frmBar->isVisible());
        EXPECT_EQ(unit.mdi->frmSchermate->SSTab1->Tab(), FrmSchermate::SchedaDellaPagina(PaginaCompensazioni));
    }
}

// Pictures of the search naming the missing device, then of the general page and of a page with the status bar
// after Stop, in English and Italian, on the small and the large screen. Runs only when OFFLINE_SHOTS_DIR names
// a folder, under a display server:
//   OFFLINE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1080x24"
//       build/tests/comm_tests --gtest_filter='*WorkingOfflineShots*'
TEST(WorkingOfflineShots, TheSearchAndThePagesAfterStop) {
    const QString dir = qEnvironmentVariable("OFFLINE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set OFFLINE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const schermi::Schermo& s : schermi::Schermi) {
            const QString m = QStringLiteral("%1-%2").arg(lingua == 1 ? "it" : "en", QString::fromLatin1(s.nome));
            LiveUnit unit(live::Clock::Virtual);
            ASSERT_NO_FATAL_FAILURE(live::ConnectedInLanguage(unit, lingua, s.client));
            for (const char* riga : {"rpm=791", "key=on", "fuel=gas"}) unit.control(riga);
            unit.waitFor([] { return false; }, 1);
            QByteArray mappa;
            for (int n = 0; n <= 19; ++n) mappa += QByteArray::number(n) + "=/nonexistent/tty" + QByteArray::number(n) + "\r\n";
            unit.write("bin/Ports.ini", mappa);
            unit.control("mute=1");
            bool presa = false;
            const auto guarda = unit.every(20, [&] {
                if (presa || !unit.mdi->frmRicercaPorta->isVisible() || unit.portsOpened().size() < 30) return;
                presa = unit.mdi->grab().save(dir + QStringLiteral("/offline-search-") + m + QStringLiteral(".png"));
                unit.mdi->frmRicercaPorta->CmdStop->click();
            });
            ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 600));
            EXPECT_TRUE(presa);
            for (const auto& [nome, pagina] : {std::pair{"general", PaginaGenerale}, std::pair{"compensation", PaginaCompensazioni}}) {
                ASSERT_NO_FATAL_FAILURE(Mostra(unit, pagina));
                EXPECT_TRUE(unit.mdi->grab().save(QStringLiteral("%1/offline-%2-%3.png").arg(dir, QLatin1String(nome), m)));
            }
        }
    }
}
