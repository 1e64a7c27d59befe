// The main window against the simulated unit through the real communication process: time from start
// to connected, live-block reads per second while connected (paced by the 50 ms tick, and the most the
// link can carry), and the CPU the program and the process use while connected and while idle.
#include "ProgramRun.h"
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "platform/ChildProcess.h"
#include "platform/Clock.h"
#include "platform/UserPrompt.h"
#include "comm/BlockWriters.h"
#include "startup/ModMain.h"
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <sys/resource.h>
#include <unistd.h>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// The pipes of a started PrjCom, counting the live-block reads written to it.
class Transport : public LinkTransport {
public:
    explicit Transport(std::shared_ptr<platform::ChildProcess> p) : p_(std::move(p)) {}
    bool write(const ByteString& f) override {
        if (f.size() > 11 && static_cast<uint8_t>(f[2]) == LineaTrama && static_cast<uint8_t>(f[11]) == 0x0C) ++liveReads;
        return p_->write(f);
    }
    int available() override { return p_->available(); }
    ByteString read(int n) override { return p_->read(n); }
    // Waits on the pipe as the program's own transport does, not in the base class's millisecond steps.
    void waitReadable(double usec) override { platform::waitReadableMicros(p_->outputDescriptor(), usec); }
    long liveReads = 0;

private:
    std::shared_ptr<platform::ChildProcess> p_;
};

double CpuSecondsSelf() {
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return u.ru_utime.tv_sec + u.ru_stime.tv_sec + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

double CpuSecondsOf(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const auto close = line.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::stol(field);
        if (i == 15) stime = std::stol(field);
    }
    return static_cast<double>(utime + stime) / sysconf(_SC_CLK_TCK);
}

using benchrun::Pump;
using benchrun::PumpUntil;
using Programma = benchrun::Programma<Transport>;

const QByteArray SimOnPort0 = "0=sim\r\n";
const QByteArray NoUnit = "0=/nonexistent/usb\r\n";

void BM_StartToConnected(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        Programma p(SimOnPort0);
        if (!PumpUntil([] { return ModMain::StatoComunicazione == StatoConnesso; }, 15000)) {
            state.SkipWithError("no connection");
            return;
        }
        state.SetIterationTime(t.nsecsElapsed() / 1e9);
    }
    state.SetLabel("includes the found pause (0.5 s) and the one-second blink of the search window");
}
BENCHMARK(BM_StartToConnected)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_ConnectedPolling(benchmark::State& state) {
    Programma p(SimOnPort0);
    if (!PumpUntil([] { return ModMain::StatoComunicazione == StatoConnesso; }, 15000)) {
        state.SkipWithError("no connection");
        return;
    }
    Pump(500);
    for (auto _ : state) {
        const long reads = p.trasporto->liveReads;
        const double cpu = CpuSecondsSelf(), cpuCom = CpuSecondsOf(p.processo->pid());
        QElapsedTimer t;
        t.start();
        Pump(3000);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        state.counters["live_reads_per_s"] = (p.trasporto->liveReads - reads) / s;
        state.counters["program_cpu_pct"] = 100.0 * (CpuSecondsSelf() - cpu) / s;
        state.counters["prjcom_cpu_pct"] = 100.0 * (CpuSecondsOf(p.processo->pid()) - cpuCom) / s;
    }
}
BENCHMARK(BM_ConnectedPolling)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The most live reads the link carries, the tick's pace aside.
void BM_LiveReadCapacity(benchmark::State& state) {
    Programma p(SimOnPort0);
    if (!PumpUntil([] { return ModMain::StatoComunicazione == StatoConnesso; }, 15000)) {
        state.SkipWithError("no connection");
        return;
    }
    p.mdi->Timer1->stop();
    p.mdi->Timer2->stop();
    for (auto _ : state) BlockWriters::LeggiEDecodifica(BloccoMisure);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LiveReadCapacity)->MinTime(2.0)->UseRealTime()->Unit(benchmark::kMicrosecond);

// Unconnected work with nothing to do: only the page refresh runs.
void BM_IdleUnconnected(benchmark::State& state) {
    Programma p(NoUnit);
    // The search runs inside a tick: Stop is pressed from a timer that fires within its waits.
    QTimer::singleShot(300, [] { ModMain::FlagLavoraScollegato = 1; });
    if (!PumpUntil([] { return ModMain::StatoComunicazione == StatoScollegato; }, 15000)) {
        state.SkipWithError("unconnected work did not start");
        return;
    }
    p.mdi->SelezioneScheda(PaginaGenerale);
    Pump(500);
    for (auto _ : state) {
        const double cpu = CpuSecondsSelf(), cpuCom = CpuSecondsOf(p.processo->pid());
        QElapsedTimer t;
        t.start();
        Pump(3000);
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        state.counters["program_cpu_pct"] = 100.0 * (CpuSecondsSelf() - cpu) / s;
        state.counters["prjcom_cpu_pct"] = 100.0 * (CpuSecondsOf(p.processo->pid()) - cpuCom) / s;
    }
}
BENCHMARK(BM_IdleUnconnected)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchrun::Main(argc, argv); }
