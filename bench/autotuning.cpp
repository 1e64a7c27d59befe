// A whole autotuning run against the simulated unit through the real communication process, on the
// real clock, with the shipped ParaTun.txt and the scripted operator: the run's wall time against
// the sum of the waits the parameter file and the run's own rules prescribe (what the program adds
// on top of them), and the program's CPU while the run goes on (beside it, the CPU the program takes
// on the same page with no run: polling and the page refresh).
// AUTOTUNE_PARATUN=path runs with another parameter file; AUTOTUNE_KEEP=dir keeps the trace there.
#include "ProgramRun.h"
#include "comm/MDIFrm.h"
#include "link/ModPipe.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/OperatoreTaratura.h"
#include "platform/Clock.h"
#include "startup/ModMain.h"
#include <benchmark/benchmark.h>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

namespace {

using benchrun::PumpUntil;

// The pipes of the started PrjCom, waited on as the program waits on them; counts the gas-engaging
// writes of phase 5 (block-2 writes before its first live read).
class Transport : public LinkTransport {
public:
    explicit Transport(std::shared_ptr<platform::ChildProcess> p) : p_(std::move(p)) {}
    bool write(const ByteString& f) override {
        if (f.size() > 11 && static_cast<uint8_t>(f[2]) == LineaTrama && ModTaratura::FaseTaratura == 5) {
            const uint8_t cmd = static_cast<uint8_t>(f[11]);
            if (cmd == 0x0C) liveReadInPhase5 = true;
            if (cmd == 0x10 && !liveReadInPhase5) ++engagePasses;
        }
        return p_->write(f);
    }
    int available() override { return p_->available(); }
    ByteString read(int n) override { return p_->read(n); }
    void waitReadable(double usec) override { platform::waitReadableMicros(p_->outputDescriptor(), usec); }
    bool alive() override { return p_->alive(); }
    bool liveReadInPhase5 = false;
    int engagePasses = 0;

private:
    std::shared_ptr<platform::ChildProcess> p_;
};

double CpuSeconds() { return platform::processCpuMicros() / 1e6; }

// The waits a successful run is made of, from its trace: settling and sampling of each phase, the
// gas engaging, the pauses between phases and the fixed waits of the phases' own steps.
double PrescribedSeconds(const QStringList& trace, int engagePasses) {
    using namespace ModTaratura;
    double ms = 0;
    ms += 100 + 100 + 100;            // phase 1: one start-condition pass, the confirming pass, one choice pass
    ms += 5 * 1000;                   // the pauses after phases 2 to 6
    ms += engagePasses * 3 * 400.0;   // phase 5: gas engaging
    ms += 20;                         // phase 6: leaving calibration mode
    int section = 0;   // 3, 4, 5, 6: which phase the rows belong to
    QString previousCount;
    for (const QString& line : trace) {
        if (line == QLatin1String("Campiona minimo")) {
            section = 3;
            ms += AttesaMinimo_ms;
        } else if (line == QLatin1String("Campiona massimo")) {
            section = 4;
            ms += AttesaMassimo_ms;
        } else if (line.startsWith(QLatin1String("Cilindro"))) {
            section = 5;
            ms += PrimaAttesa_ms;
        } else if (line == QLatin1String("Tara al minimo")) {
            section = 6;
            if (RpmMassimo != 0) ms += AttesaRitornoMinimo_ms;
        } else if (line.startsWith(QLatin1Char('#'))) {
            const QString count = line.section(QLatin1Char('#'), 2, 2);
            const bool correction = (section == 5 || section == 6) && count == previousCount;
            previousCount = count;
            if (correction) continue;
            const bool cycleStart = count == QLatin1String("1");
            if (section == 3) ms += FreqCampioniMinimo_ms;
            if (section == 4) ms += FreqCampioniMassimo_ms;
            if (section == 5) ms += FreqCampioniCorrInj_ms + (cycleStart ? AttesaCorrInj_ms : 0);
            if (section == 6) ms += FreqCampioniCorrMinimo_ms + (cycleStart ? AttesaCorrMinimo_ms : 0);
        }
    }
    return ms / 1000.0;
}

void BM_AutotuningRun(benchmark::State& state) {
    QTemporaryDir car;
    const QString control = car.filePath(QStringLiteral("control.txt"));
    QFile(control).open(QIODevice::WriteOnly);
    const QString keep = qEnvironmentVariable("AUTOTUNE_KEEP");
    benchrun::Programma<Transport> p("0=sim:control=" + control.toLocal8Bit() + ",reducer=70\r\n",
                                     [&](const QTemporaryDir& dir) {
                                         ModMain::PathSatoTun = (keep.isEmpty() ? dir.path() : keep) +
                                                                QStringLiteral("/SatoTun.txt");
                                         if (!qEnvironmentVariableIsEmpty("AUTOTUNE_PARATUN"))
                                             ModMain::PathParaTun = qEnvironmentVariable("AUTOTUNE_PARATUN");
                                     });
    MDIFrm* mdi = p.mdi.get();
    if (!PumpUntil([] { return ModMain::StatoComunicazione == StatoConnesso; }, 20000)) {
        state.SkipWithError("no connection");
        return;
    }
    mdi->SelezioneScheda(PaginaTaratura);
    OperatoreTaratura operatore(control, mdi->frmAutotuning);
    operatore.Avvia();
    // The program on the same page with no run, for comparison: polling and the page refresh.
    PumpUntil([] { return false; }, 1000);
    const double cpuIdle = CpuSeconds();
    QElapsedTimer idle;
    idle.start();
    PumpUntil([] { return false; }, 5000);
    const double idleCpuPct = 100.0 * (CpuSeconds() - cpuIdle) / (idle.nsecsElapsed() / 1e9);

    for (auto _ : state) {
        const double cpu = CpuSeconds();
        QElapsedTimer t;
        t.start();
        mdi->frmAutotuning->CmdCalStart->click();
        const bool ended = PumpUntil(
            [] { return ModMain::StatoComunicazione == StatoConnesso && ModMain::FlagAvviaTaratura == 0; }, 900000);
        const double wall = t.nsecsElapsed() / 1e9;
        const double cpuUsed = CpuSeconds() - cpu;
        state.SetIterationTime(wall);
        if (!ended || ModTaratura::EsitoTaratura != ModTaratura::TaraturaOk) {
            state.SkipWithError(qPrintable(QStringLiteral("the run did not succeed: result %1 in phase %2")
                                               .arg(ModTaratura::EsitoTaratura)
                                               .arg(ModTaratura::FaseTaratura)));
            return;
        }
        QFile f(ModMain::PathSatoTun);
        f.open(QIODevice::ReadOnly);
        const QStringList trace = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        const double prescribed = PrescribedSeconds(trace, p.trasporto->engagePasses);
        state.counters["wall_s"] = wall;
        state.counters["prescribed_waits_s"] = prescribed;
        state.counters["overhead_ratio"] = wall / prescribed;
        state.counters["overhead_target"] = 1.10;
        state.counters["program_cpu_pct"] = 100.0 * cpuUsed / wall;
        state.counters["cpu_target_pct"] = 5.0;
        state.counters["idle_same_page_cpu_pct"] = idleCpuPct;
        state.counters["map_rescale_factor"] = ModTaratura::FattoreScalaMappa;
    }
}
BENCHMARK(BM_AutotuningRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

int main(int argc, char** argv) { return benchrun::Main(argc, argv); }
