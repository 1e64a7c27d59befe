// Pictures of the dashboard windows for looking at by eye: plausible live values (idling on petrol,
// running on gas, key off, no unit), English and Italian, at the largest and smallest page sizes.
// Run by hand, under a display server as the program runs:
//   DASHBOARD_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1280x1024x24"
//       build/tests/pages_tests --gtest_filter='*DashboardShots*'
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/dashboard/FrmGenerale.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "startup/ModMain.h"
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace dashboard;

namespace {

// The scene table fills these fields by position, so a field added or moved here must be matched
// in each of its rows.
struct Scena {
    const char* nome;
    int32_t stato;          // communication state
    int32_t statoEcu, carburante, giri, tempBenzina, tempGas, led;
    int32_t pressioneGas, collettore, lambda1, lambda2, tempRiduttore, tempGasC;
    bool emulazione;
};

// Rebuilds the global link tables from nothing, so no value of the previous scene survives into
// the next picture. The windows read these globals when they are refreshed, so this has to run
// before any refresh call.
void Riempi(const Scena& s) {
    ModMain::StatoComunicazione = s.stato;
    ModPipe::RispostaStato = s.stato == StatoConnesso ? 1 : 0;
    ModBlck::Blocchi.assign(12, Blocco{});
    // The el:: indexes used below must fall inside these lengths, since the writes are not
    // range-checked.
    const int sizes[12] = {6, 50, 7, 43, 10, 10, 10, 10, 10, 10, 10, 71};
    for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
    auto& b1 = ModBlck::Blocchi[BloccoMisure].Val;
    auto& b2 = ModBlck::Blocchi[BloccoStato].Val;
    auto& b3 = ModBlck::Blocchi[BloccoConfigurazione].Val;
    auto& b11 = ModBlck::Blocchi[BloccoEmulazioneLambda].Val;
    for (int i = 0; i < 8; ++i) {
        // The cylinders run downwards from the index of the first one. Each gets a slightly
        // different time so that the bars can be told apart: 3150 gives 3150, 3187, 3224 and so
        // on. A zero stays zero for all eight, so a stopped engine shows no times.
        b1[el::TempoInjBenzina0 - i] = s.tempBenzina ? s.tempBenzina + 37 * i : 0;
        b1[el::TempoInjGas0 - i] = s.tempGas ? s.tempGas - 23 * i : 0;
    }
    b1[el::TempoInjCorrezione0] = 180;
    b1[el::Giri] = s.giri;
    b1[el::StatoEcu] = s.statoEcu;
    b1[el::TemperaturaRiduttore] = s.tempRiduttore;
    b1[el::TemperaturaGas] = s.tempGasC;
    b1[el::LedCommutatore] = s.led;
    b2[0] = s.carburante;
    b2[el::CarburanteAttivo] = s.carburante;
    b2[el::OpzioniFunzionamento] = s.emulazione ? BitAbilEmulazioneSonda : 0;
    b3[el::NumCilindri] = 4;
    b3[el::TempoInjMinimo] = 2500;
    b3[el::TipoSonda] = 1;
    b11[el::ConfigSonda1] = 1;
    b11[el::ConfigSonda2] = 1;
    // The filtered block starts as a copy, so it must be taken after the measures are filled in.
    // Pressures and lambda voltages are then written to the copy alone.
    ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
    auto& f = ModBlck::Blocco1Filtrato.Val;
    f[el::PressioneGas] = s.pressioneGas;
    f[el::PressioneCollettore] = s.collettore;
    f[el::TensioneLambda1] = s.lambda1;
    f[el::TensioneLambda2] = s.lambda2;
    // The lambda outputs are half the inputs, so 780 gives 390 and the two readings differ in the
    // picture.
    f[el::TensioneLambdaOut1] = s.lambda1 / 2;
    f[el::TensioneLambdaOut2] = s.lambda2 / 2;
    ModBlck::SondeLambda = {SondaLambda{QStringLiteral("none"), 0},
                            SondaLambda{QStringLiteral("zirconia 0-1 V"), 1, 0, 1000}};
}

// Pending events are processed before the grab so that layout and painting have settled. A failed
// save marks the test as failed but returns only from this helper, so the remaining pictures are
// still taken.
void Salva(QWidget* w, const QString& dir, const QString& nome) {
    w->show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w->grab().save(dir + QLatin1Char('/') + nome + QStringLiteral(".png")));
}

}  // namespace

// Takes 84 pictures: two languages, two sizes and six scenes give 24 rounds of three pictures, and
// the 12 large rounds add the switch panel.
TEST(DashboardShots, GrabEveryWindow) {
    const QString dir = qEnvironmentVariable("DASHBOARD_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set DASHBOARD_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);

    QTemporaryDir radice;
    ModMain::CartellaRadice = QStringLiteral(TEST_SOURCE_DIR "/../data/root");
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    // The current language lives in a file of our own, written before loading so that the
    // installation's file is never touched.
    const QString con = radice.path() + QStringLiteral("/Dm3.con");
    // Truncates the file and leaves a single number in it. The file is closed when the lambda
    // returns, so the new language is on disk before the next windows are built.
    auto scegliLingua = [&](int id) {
        QFile f(con);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QByteArray::number(id) + "\r\n");
    };
    scegliLingua(0);
    Lingue.SetPathDizionario(QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/Dm3.diz"));
    Lingue.SetPathAttualeLingua(con);
    ASSERT_TRUE(Lingue.LoadDizionario());

    // In gas-warning the petrol time of 1890 lies under the minimum of 2500 set by Riempi, while
    // 2940 in gas-running lies above it. The no-unit row keeps full values on purpose, to show
    // what the windows do with a filled table and no link.
    const Scena scene[] = {
        {"petrol-idle", StatoConnesso, BitChiave, 0, 820, 3150, 0, 0x0C00 | 0x0015, 0, 352, 450, 610, 38, 21, false},
        {"gas-running", StatoConnesso, BitChiave | BitElettrovalvola, 3, 2150, 2940, 4130, 0x3000 | 0x0055 | 0x0100,
         1265, 448, 780, 240, 62, 35, true},
        {"gas-warning", StatoConnesso, BitChiave | BitElettrovalvola, 3, 1050, 1890, 3020, 0x3000 | 0x0155, 1190, 310,
         120, 890, 70, 40, false},
        {"key-off", StatoConnesso, 0, 0, 0, 0, 0, 0x0155, 0, 1010, 0, 0, 18, 17, false},
        {"times-na", StatoConnesso, BitChiave | BitTempiNonDisponibili, 3, 900, 2800, 3300, 0x0155, 1200, 400, 500,
         500, 60, 30, false},
        {"no-unit", StatoNonConnesso, BitChiave, 3, 2150, 2240, 4130, 0x3FFF, 1265, 448, 780, 240, 62, 35, false},
    };
    const struct { const char* sigla; int id; } lingue[] = {{"en", 0}, {"it", 1}};
    const struct { const char* nome; QSize pagina, barra; } misure[] = {
        {"large", QSize(1240, 860), QSize(1154, 95)}, {"small", QSize(755, 480), QSize(654, 95)}};

    for (const auto& lingua : lingue) {
        scegliLingua(lingua.id);
        for (const auto& m : misure) {
            for (const Scena& s : scene) {
                Riempi(s);
                const QString base = QStringLiteral("%1-%2-%3").arg(QLatin1String(lingua.sigla), QLatin1String(m.nome),
                                                                     QLatin1String(s.nome));
                // New windows for every scene, so neither the blink phase nor an injector choice
                // carries over.
                FrmGenerale g;
                g.resize(m.pagina);
                g.show();
                // Fills the injector list from the cylinder count, so it has to come before an
                // entry is chosen.
                g.AggiornaSelezioni();
                g.CmbInjectors->setCurrentIndex(1);
                g.VisualizzazioneBarreTempoInj();
                g.AggiornaStatoEcu();
                g.VisualizzaStatoCommutatore();
                Salva(&g, dir, QStringLiteral("FrmGenerale-") + base);

                FrmBar b;
                b.resize(m.barra);
                b.show();
                b.VisulizzaBarraVariabili();
                Salva(&b, dir, QStringLiteral("FrmBar-") + base);
                // The lambda page shows the lambda outputs in place of the temperatures.
                for (QWidget* w : std::initializer_list<QWidget*>{b.TxtBarLamOut, b.TxtBarLamOut1, b.LblBarLamOut,
                                                                  b.LblBarLamOut1})
                    w->show();
                for (QWidget* w : std::initializer_list<QWidget*>{b.TxtBarlTVa, b.TxtBarlTGa, b.LblBarlTVa,
                                                                  b.LblBarlTGa})
                    w->hide();
                Salva(&b, dir, QStringLiteral("FrmBar-lambda-") + base);

                // The panel is not resized to the page, so one picture per language and scene is
                // enough. The large page, 1240 wide, passes this test and the small one, 755 wide,
                // does not.
                if (m.pagina.width() > 1000) {
                    FrmCommutatore c;
                    c.show();
                    c.VisualizzaStatoCommutatore();
                    Salva(&c, dir, QStringLiteral("FrmCommutatore-") + base);
                }
            }
        }
    }
}
