// One link exchange, program -> PrjCom -> simulated unit -> back, through the real process and pipes:
// the median time of an exchange and how many exchanges fit in a second, beside PrjCom's own
// turnaround for the same request (written to its pipe and read back by a bare blocking read, with
// none of the program's wait). The program polls the live block every 50 ms, so it must be readable
// well above 20 times a second; and its wait should add little to PrjCom's own time.
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/ChildProcess.h"
#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <chrono>
#include <poll.h>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

QString prjcomPath() {
#ifdef ROOT_DIR
    return QStringLiteral(ROOT_DIR "/bin/PrjCom");
#else
    return QCoreApplication::applicationDirPath() + QStringLiteral("/PrjCom");
#endif
}

constexpr double kTimeoutUsec = 3e6;

bool connect() {
    QString why;
    auto t = ModPipe::CreaTrasportoProcesso(prjcomPath(), &why);
    if (!t) {
        std::fprintf(stderr, "bench_link: %s\n", qPrintable(why));
        return false;
    }
    ModPipe::ImpostaTrasporto(std::move(t));
    return ModPipe::InviaComando(LineaApriPorta, ByteString(1, '\0'), kTimeoutUsec) == EsitoOk &&
           ModPipe::RispostaStato == 1;
}

void reportMedian(benchmark::State& state, std::vector<double>& times) {
    if (times.empty()) return;
    std::nth_element(times.begin(), times.begin() + long(times.size() / 2), times.end());
    const double median = times[times.size() / 2];
    state.counters["median_us"] = median;
    state.counters["exchanges_per_s"] = 1e6 / median;
}

// Times each exchange; reports the median and the rate.
void measure(benchmark::State& state, uint8_t command, const ByteString& payload) {
    if (!connect()) {
        state.SkipWithError("PrjCom did not find the simulated unit on port 0");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const int32_t r = ModPipe::InviaComando(command, payload, kTimeoutUsec);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (r != EsitoOk) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    ModPipe::ImpostaTrasporto(nullptr);
    reportMedian(state, times);
}

// PrjCom alone: the request written to its pipe, the reply read with a blocking wait.
void measureAlone(benchmark::State& state, uint8_t command, const ByteString& payload) {
    platform::ChildProcess p;
    QString why;
    if (!p.start(prjcomPath(), &why)) {
        state.SkipWithError("PrjCom could not be started");
        return;
    }
    auto exchange = [&p](uint8_t c, const ByteString& body) {
        if (!p.write(ModPipe::CreaRichiesta(c, body))) return false;
        ByteString got;
        for (;;) {
            pollfd fd{p.outputDescriptor(), POLLIN, 0};
            if (::poll(&fd, 1, 3000) <= 0) return false;
            got += p.read(p.available() > 0 ? p.available() : 1);
            if (got.size() >= 2 && got.size() >= size_t(uint8_t(got[0])) * 256 + uint8_t(got[1])) return true;
        }
    };
    if (!exchange(LineaApriPorta, ByteString(1, '\0'))) {
        state.SkipWithError("PrjCom did not answer");
        return;
    }
    std::vector<double> times;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const bool ok = exchange(command, payload);
        times.push_back(std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count());
        if (!ok) {
            state.SkipWithError("exchange failed");
            break;
        }
    }
    reportMedian(state, times);
}

void BM_LiveBlockRead(benchmark::State& state) {
    measure(state, LineaTrama, ModBlck::CreaTrama(0x41, 0x02, EcuLeggiBlocco1, {}));
}

void BM_MapChunkRead(benchmark::State& state) {
    measure(state, LineaTrama, ModBlck::CreaTrama(0x41, 0x02, EcuLeggiMappa, ByteString{'\0', '\0', char(110)}));
}

// The link alone, no unit exchange: PrjCom's and the pipes' share of an exchange.
void BM_LinkModeCommand(benchmark::State& state) { measure(state, LineaImpostaModo, ByteString(1, '\x02')); }

void BM_PrjComAlone_LiveBlockRead(benchmark::State& state) {
    measureAlone(state, LineaTrama, ModBlck::CreaTrama(0x41, 0x02, EcuLeggiBlocco1, {}));
}
void BM_PrjComAlone_LinkModeCommand(benchmark::State& state) {
    measureAlone(state, LineaImpostaModo, ByteString(1, '\x02'));
}

}  // namespace

// Each program exchange is followed by PrjCom's own turnaround for the same request.
BENCHMARK(BM_LiveBlockRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PrjComAlone_LiveBlockRead)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LinkModeCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_PrjComAlone_LinkModeCommand)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_MapChunkRead)->Unit(benchmark::kMicrosecond)->UseRealTime();

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);   // the link's waits dispatch its events
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
