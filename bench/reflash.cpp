// A whole firmware update against the simulated unit through the real communication process, with an
// image the size of a real firmware: its wall time beside the time its bytes need on the serial line
// at the port's speed (the floor of a real update), and the program's own overhead per block.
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

bool PumpUntil(const std::function<bool()>& pred, int ms) {
    QEventLoop loop;
    QTimer check, limit;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (pred()) loop.quit();
    });
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    check.start(10);
    limit.setSingleShot(true);
    limit.start(ms);
    if (!pred()) loop.exec();
    return pred();
}

// The program and PrjCom with a simulated unit one version older than the image on port 0.
struct Programma {
    QTemporaryDir dir;
    std::shared_ptr<platform::ChildProcess> processo = std::make_shared<platform::ChildProcess>();
    Transport* trasporto = nullptr;
    std::unique_ptr<MDIFrm> mdi;

    Programma() {
        QFile ports(dir.filePath(QStringLiteral("Ports.ini")));
        ports.open(QIODevice::WriteOnly);
        ports.write("0=sim:stamp=older,key=off,rpm=0\r\n");
        ports.close();
        qputenv("PRJCOM_PORTS", ports.fileName().toLocal8Bit());
        QFile con(dir.filePath(QStringLiteral("Dm3.con")));
        con.open(QIODevice::WriteOnly);
        con.write("0\r\n");
        con.close();
        ModMain::ImpostaPercorsi(QStringLiteral(ROOT_DIR));
        ModMain::PathPortCom = dir.filePath(QStringLiteral("PortCom.ini"));
        ModMain::CartellaConfigGpl = dir.filePath(QStringLiteral("ConfigLPG"));
        ModMain::CartellaConfigCng = dir.filePath(QStringLiteral("ConfigCNG"));
        ModMain::PathFirmware = QStringLiteral(LARGE_IMAGE);
        ModMain::MaxPortaCom = 19;
        ModMain::IdFirmwareImmagine = ModMain::CaricaImmagineFirmware(ModMain::PathFirmware);
        ModBlck::CaricaSetCom(ModMain::PathSetCom);
        ModMain::CaricaFileRighe(ModMain::PathConfigScale, ModMain::RigheConfigScale);
        ModBlck::LeggiTipo_Inj_SensLevel_Lambda(ModMain::RigheConfigScale);
        ModMain::LeggiCostantiFiltro(ModMain::RigheConfigScale);
        Lingue.SetPathDizionario(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"));
        Lingue.SetPathAttualeLingua(con.fileName());
        Lingue.LoadDizionario();
        prompt::setPresenter([](const prompt::Box&) { return prompt::Answer::Cancel; });
        ModMain::StatoComunicazione = StatoNonConnesso;
        ModMain::FlagUscita = 0;
        ModMain::PrimoAvvio = 1;
        processo->start(QStringLiteral(ROOT_DIR "/bin/PrjCom"));
        auto t = std::make_unique<Transport>(processo);
        trasporto = t.get();
        ModPipe::ImpostaTrasporto(std::move(t));
        mdi = std::make_unique<MDIFrm>();
        mdi->show();
    }
    ~Programma() {
        mdi.reset();
        ModPipe::ImpostaTrasporto(nullptr);
    }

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

// The update as an installer sees it, with the pauses and the blinking the update makes by design.
void BM_UpdateAsInstalled(benchmark::State& state) {
    Programma p;
    if (!p.Collegato()) {
        state.SkipWithError("no connection");
        return;
    }
    ModBlck::PauseScale = 1.0;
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
    }
    state.SetLabel("includes about 15 s of fixed pauses and blinking");
}
BENCHMARK(BM_UpdateAsInstalled)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// The same update without its fixed pauses: what the exchanges themselves cost.
void BM_UpdateExchanges(benchmark::State& state) {
    Programma p;
    if (!p.Collegato()) {
        state.SkipWithError("no connection");
        return;
    }
    ModBlck::PauseScale = 0.0;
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
    state.SetLabel("the unit's own erase and store times (0.5 s) remain");
}
BENCHMARK(BM_UpdateExchanges)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
