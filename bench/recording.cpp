// The live block's decoding time and the memory an hour, and eight hours, of data-logger recording take.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <cstdint>

namespace {

constexpr int FramesPerSecond = 20;
constexpr int FramesPerHour = 3600 * FramesPerSecond;

// A live reply as the unit sends it: header 42 01 63 0C 00, 95 data bytes, XOR. The values move
// with n so that every frame differs.
ByteString liveFrame(int n) {
    ByteString f = {0x42, 0x01, 0x63, 0x0C, 0x00};
    for (int i = 0; i < 95; ++i) f.push_back(static_cast<char>((i * 37 + n * 11) & 0xFF));
    f[80 - 1] = static_cast<char>(0x01);   // position 80, element 37: the key bit, so the rpm path is taken
    f.push_back(static_cast<char>(ModBlck::CalcolaChecksum(f)));
    return f;
}

void loadDefinitions() {
    static bool loaded = false;
    if (loaded) return;
    ModBlck::CaricaSetCom(QStringLiteral(DATA_ROOT "/bin/SetCom.ini"));
    ModMain::K_Lambda = 5;
    ModMain::K_Pressure = 5;
    ModBlck::SommaTempoInj_usec = 10.0f;
    loaded = true;
}

size_t heapInUse() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;   // small blocks plus the large ones malloc maps on its own
}

void BM_DecodeLiveFrame(benchmark::State& state) {
    loadDefinitions();
    ModBlck::StatoLogger = 0;
    const ByteString frames[2] = {liveFrame(1), liveFrame(2)};
    Blocco& live = ModBlck::Blocchi[BloccoMisure];
    int n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ModBlck::DecodificaMessaggio(frames[n++ & 1], live));
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DecodeLiveFrame)->Unit(benchmark::kMicrosecond);

void BM_DecodeAndRecordLiveFrame(benchmark::State& state) {
    loadDefinitions();
    const ByteString frame = liveFrame(3);
    Blocco& live = ModBlck::Blocchi[BloccoMisure];
    ModBlck::TrameRegistrate.Svuota();
    ModBlck::StatoLogger = 1;
    for (auto _ : state) {
        if (ModBlck::NumTrameRegistrate() >= FramesPerHour) {   // keep the recording an hour long at most
            state.PauseTiming();
            ModBlck::TrameRegistrate.Svuota();
            state.ResumeTiming();
        }
        benchmark::DoNotOptimize(ModBlck::DecodificaMessaggio(frame, live));
    }
    ModBlck::StatoLogger = 0;
    ModBlck::TrameRegistrate.Svuota();
}
BENCHMARK(BM_DecodeAndRecordLiveFrame)->Unit(benchmark::kMicrosecond);

// A recording of `frames` live frames, as the logger's Run starts it: the heap it holds in all and
// per frame, beside the budget it may take.
void RecordingMemory(benchmark::State& state, int frames, double budgetMiB) {
    loadDefinitions();
    std::vector<ByteString> replies;
    for (int n = 0; n < 64; ++n) replies.push_back(liveFrame(n));
    Blocco& live = ModBlck::Blocchi[BloccoMisure];
    double bytes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ModBlck::TrameRegistrate.Svuota();
        ModBlck::StatoLogger = 1;
        malloc_trim(0);
        const size_t before = heapInUse();
        state.ResumeTiming();
        for (int n = 0; n < frames; ++n) ModBlck::DecodificaMessaggio(replies[static_cast<size_t>(n & 63)], live);
        state.PauseTiming();
        bytes = static_cast<double>(heapInUse()) - static_cast<double>(before);
        ModBlck::StatoLogger = 0;
        ModBlck::TrameRegistrate.Svuota();
        state.ResumeTiming();
    }
    state.counters["frames"] = frames;
    state.counters["reply_bytes"] = static_cast<double>(replies[0].size());
    state.counters["bytes_per_frame"] = bytes / frames;
    state.counters["total_MiB"] = bytes / (1024.0 * 1024.0);
    state.counters["target_MiB"] = budgetMiB;
    if (bytes >= budgetMiB * 1024 * 1024) state.SkipWithError("the recording exceeds its budget");
}
// One hour at 20 frames a second, and eight hours.
BENCHMARK_CAPTURE(RecordingMemory, OneHour, FramesPerHour, 64.0)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(RecordingMemory, EightHours, 8 * FramesPerHour, 96.0)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
