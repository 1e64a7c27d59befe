// The logger page's costs beside their targets: opening a one-hour log and showing its first page,
// redrawing a full page of eight traces, and one step of the live sweep.
#include "BenchMain.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/logger/FrmLogger.h"
#include "pages/logger/ModOscillo.h"
#include "startup/ModMain.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cmath>

namespace {

constexpr int FramesPerHour = 3600 * 20;

// A live reply whose values move with n as a drive's do.
ByteString liveFrame(int n) {
    const Blocco& b = ModBlck::Blocchi[BloccoMisure];
    ByteString f = {0x42, 0x01, 0x63, 0x0C, 0x00};
    f.resize(100, '\0');
    auto put = [&](int element, int v) {
        const size_t at = static_cast<size_t>(b.Posizioni[static_cast<size_t>(element)] - 1);
        f[at] = static_cast<char>(v & 0xFF);
        if (b.Tipi[static_cast<size_t>(element)].endsWith(QLatin1Char('W'))) f[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    const double t = n * 0.05;
    for (int e = 0; e < 16; ++e) put(e, static_cast<int>(2500 + 1500 * std::sin(t / 7 + e)));
    put(32, static_cast<int>(15000000 / (900 + 1500 * (0.5 - 0.5 * std::cos(t / 9)))));
    put(33, 1050 + n % 40);
    put(35, static_cast<int>(100 + 80 * std::sin(t * 2)));
    put(37, 1);
    put(42, 30 + (n / 2000) % 60);
    put(43, 20 + (n / 4000) % 20);
    put(46, static_cast<int>(300 + 500 * (0.5 - 0.5 * std::cos(t / 5))));
    f.push_back(static_cast<char>(ModBlck::CalcolaChecksum(f)));
    return f;
}

void record(int frames, int32_t start = 100000) {
    ModBlck::TrameRegistrate.Svuota();
    Blocco b = ModBlck::Blocchi[BloccoMisure];
    for (int i = 0; i < frames; ++i) {
        b.Risposta = liveFrame(i);
        ModBlck::DecodificaValori(b.Risposta, b);
        ModBlck::TrameRegistrate.Aggiungi(b, start + 50 * i + (i % 9 == 0 ? 4 : 0));
    }
}

struct Setting {
    QTemporaryDir dir;
    QString log;
    Setting() {
        ModBlck::CaricaSetCom(QStringLiteral(DATA_ROOT "/bin/SetCom.ini"));
        ModMain::PathOsciSetUp = QStringLiteral(DATA_ROOT "/lng/OsciSetUp.ini");
        ModMain::PathOsciList = QStringLiteral(DATA_ROOT "/lng/OsciList.ini");
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        Lingue.SetPathDizionario(QStringLiteral(DATA_ROOT "/lng/Dm3.diz"));
        Lingue.SetPathAttualeLingua(QStringLiteral(DATA_ROOT "/lng/Dm3.con"));
        Lingue.LoadDizionario();
        ModBlck::CostanteGiri = 15000000.0f;
        log = dir.filePath(QStringLiteral("hour.vfl"));
        record(FramesPerHour + 1);
        ModOscillo::SalvaFileLogger(ModBlck::TrameRegistrate, log, {});
        ModBlck::TrameRegistrate.Svuota();
    }
};

Setting& setting() {
    static Setting s;
    return s;
}

// The page as the main window holds it at 1280 x 900.
std::unique_ptr<FrmLogger> page() {
    auto p = std::make_unique<FrmLogger>();
    p->resize(1240, 680);
    p->show();
    QApplication::processEvents();
    return p;
}

void BM_OpenOneHourLogAndShowItsFirstPage(benchmark::State& state) {
    Setting& s = setting();
    auto p = page();
    ModMain::FileLogger = s.log;
    for (auto _ : state) {
        p->ApriFileLogger();
        QApplication::processEvents();
    }
    state.counters["samples"] = NumCampioni(p->Campioni);
    state.counters["target_ms"] = 1000;
}
BENCHMARK(BM_OpenOneHourLogAndShowItsFirstPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// A full page of eight traces at 100 % (15 s of samples) and at 10 % (150 s).
void BM_RedrawFullPage(benchmark::State& state) {
    Setting& s = setting();
    auto p = page();
    ModMain::FileLogger = s.log;
    p->ApriFileLogger();
    while (p->ScalaTempi != state.range(0)) p->CmdZin_Click();
    for (auto _ : state) {
        p->DisegnaPagina();
    }
    state.counters["samples_on_page"] = static_cast<double>(p->PosizioniPagina.size());
    state.counters["scale_pct"] = static_cast<double>(p->ScalaTempi);
    state.counters["target_ms"] = 16;
}
BENCHMARK(BM_RedrawFullPage)->Arg(100)->Arg(10)->Unit(benchmark::kMillisecond);

// One live frame drawn by the sweep: the band ahead cleared when due, the tick, two segments per trace.
void BM_SweepStep(benchmark::State& state) {
    setting();
    ModBlck::StatoLogger = 0;   // each run starts a recording of its own
    auto p = page();
    p->OptRun_Click(0);
    ModMain::PaginaAttiva = PaginaLogger;
    const int frames = 20000;
    record(frames);
    int32_t n = 2;
    const ModBlck::RegistrazioneTrame& r = ModBlck::TrameRegistrate;
    // The recording grows by one frame per step: the frames past n are hidden by drawing from a
    // recording that holds exactly n.
    std::vector<int32_t> tempi;
    std::vector<ByteString> risposte;
    for (int32_t i = 0; i < frames; ++i) {
        tempi.push_back(r.TempoMs(i));
        risposte.push_back(r.Risposta(i));
    }
    record(2);
    Blocco b = ModBlck::Blocchi[BloccoMisure];
    for (auto _ : state) {
        state.PauseTiming();
        if (n >= frames) {
            record(2);
            n = 2;
        }
        b.Risposta = risposte[static_cast<size_t>(n)];
        ModBlck::DecodificaValori(b.Risposta, b);
        ModBlck::TrameRegistrate.Aggiungi(b, tempi[static_cast<size_t>(n)]);
        ++n;
        state.ResumeTiming();
        p->DrawLineeRunMode();
        QApplication::processEvents();   // the plot repaints what the step changed
    }
    state.counters["target_us"] = 1000;
}
BENCHMARK(BM_SweepStep)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) { return benchrun::Main(argc, argv); }
