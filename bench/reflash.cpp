// A whole firmware update against the simulated unit through the real communication process, with an
// image the size of a real firmware: its wall time beside the time its bytes need on the serial line
// at the port's speed (the floor of a real update), and the program's own overhead per block.
#include "ProgramRun.h"
#include "comm/MDIFrm.h"
#include "link/LinkSteps.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "pages/service/FrmFirmware.h"
#include "platform/ChildProcess.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include <benchmark/benchmark.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <memory>
#include <numeric>
#include <vector>

namespace {

// The pipes of a started PrjCom, measuring what crosses the serial line: the unit frames written and
// the unit's replies read back, and when each block write went out.
class Transport : public LinkTransport {
public:
    explicit Transport(std::shared_ptr<platform::ChildProcess> p) : p_(std::move(p)) { clock.start(); }
    bool write(const ByteString& f) override {
        if (f.size() > 11 && uint8_t(f[2]) == LineaTrama) {
            lineBytes += double(f.size() - 8);
            if (uint8_t(f[11]) == EcuScriviFlash) blockWrites.push_back(clock.nsecsElapsed() / 1e3);
        }
        return p_->write(f);
    }
    int available() override { return p_->available(); }
    ByteString read(int n) override {
        ByteString r = p_->read(n);
        pending_ += r;
        // Whole link replies: length high byte first; a frame reply's payload is the unit's reply.
        while (pending_.size() >= 8) {
            const size_t len = size_t(uint8_t(pending_[0])) << 8 | uint8_t(pending_[1]);
            if (len < 8 || pending_.size() < len) break;
            if (uint8_t(pending_[2]) == LineaTrama) lineBytes += double(len - 8);
            pending_.erase(0, len);
        }
        return r;
    }
    void reset() {
        lineBytes = 0;
        blockWrites.clear();
    }

    double lineBytes = 0;
    std::vector<double> blockWrites;   // microseconds
    QElapsedTimer clock;

private:
    std::shared_ptr<platform::ChildProcess> p_;
    ByteString pending_;
};

using benchrun::PumpUntil;

// The program and PrjCom with a simulated unit one version older than the image on port 0, the large
// image as the program's firmware.
struct Programma : benchrun::Programma<Transport> {
    Programma()
        : benchrun::Programma<Transport>("0=sim:stamp=older,key=off,rpm=0\r\n", [](const QTemporaryDir& dir) {
              ModMain::CartellaConfigGpl = dir.filePath(QStringLiteral("ConfigLPG"));
              ModMain::CartellaConfigCng = dir.filePath(QStringLiteral("ConfigCNG"));
              ModMain::PathFirmware = QStringLiteral(LARGE_IMAGE);
          }) {}

    bool Collegato() { return PumpUntil([] { return ModMain::StatoComunicazione == StatoConnesso; }, 20000); }

    // Asks for the update and runs it; true when it ended well.
    bool Aggiorna() {
        ModMain::FlagAggiornaFirmware = 1;
        if (!PumpUntil([] { return ModMain::StatoComunicazione == StatoAggiornamentoFirmware; }, 5000)) return false;
        trasporto->reset();
        mdi->frmFirmware->CmdOk_Click();
        return mdi->frmFirmware->UltimoEsito().classe == Reflash::NessunErrore;
    }
};

// Bits on the line per byte: start, eight data bits, stop.
constexpr double BitPerByte = 10;

double Baud() {
    const auto& p = ModBlck::ParametriLinea;
    if (p.empty() || p[0].size() < 4) return 57600;
    uint32_t b = 0;
    for (int i = 0; i < 4; ++i) b |= uint32_t(uint8_t(p[0][size_t(i)])) << (8 * i);
    return double(b);
}

void Riporta(benchmark::State& state, const Programma& p, double wallS) {
    const Transport& t = *p.trasporto;
    const double floorS = t.lineBytes * BitPerByte / Baud();
    std::vector<double> gaps;
    for (size_t i = 1; i < t.blockWrites.size(); ++i) gaps.push_back(t.blockWrites[i] - t.blockWrites[i - 1]);
    const double blockLineUs = (137 + 6) * BitPerByte / Baud() * 1e6;   // one block frame and its reply
    state.counters["wall_s"] = wallS;
    state.counters["line_floor_s"] = floorS;
    state.counters["line_kbytes"] = t.lineBytes / 1024;
    state.counters["blocks"] = double(t.blockWrites.size());
    state.counters["block_line_us"] = blockLineUs;
    state.counters["block_overhead_us"] = gaps.empty() ? 0 : std::accumulate(gaps.begin(), gaps.end(), 0.0) / double(gaps.size());
}

// The update as an installer sees it (argument 1: with the pauses and the blinking it makes by
// design), and without its fixed pauses (0): what the exchanges themselves cost.
void BM_Update(benchmark::State& state) {
    const bool conPause = state.range(0) != 0;
    Programma p;
    if (!p.Collegato()) {
        state.SkipWithError("no connection");
        return;
    }
    ModBlck::PauseScale = conPause ? 1.0 : 0.0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        if (!p.Aggiorna()) {
            state.SkipWithError("the update failed");
            return;
        }
        const double s = t.nsecsElapsed() / 1e9;
        state.SetIterationTime(s);
        Riporta(state, p, s);
        // The next run starts from a connected unit again.
        if (!p.Collegato()) {
            state.SkipWithError("no reconnection");
            return;
        }
    }
    state.SetLabel(conPause ? "with about 15 s of fixed pauses and blinking"
                            : "without the fixed pauses; the unit's own erase and store times (0.5 s) remain");
}
BENCHMARK(BM_Update)->Arg(1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Update)->Arg(0)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return benchrun::Main(argc, argv); }
