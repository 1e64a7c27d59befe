// The program as the window benchmarks run it: the build's installation, PrjCom with the simulated
// unit on a port map of the benchmark's own, and the main window; and an event pump to wait with.
#pragma once
#include "BenchMain.h"
#include "comm/MDIFrm.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "lingue/ClsLingue.h"
#include "platform/ChildProcess.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <memory>

namespace benchrun {

// Runs the event loop, sleeping between events, for `ms` or until `pred` holds (checked every 10 ms).
inline bool PumpUntil(const std::function<bool()>& pred, int ms) {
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

// Runs the event loop for `ms`, waking for nothing of its own: a pump that looked at a condition every 10 ms
// would add its own hundred wake-ups a second to the CPU the benchmarks measure.
inline void Pump(int ms) {
    QEventLoop loop;
    QTimer limit;
    QObject::connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    limit.setSingleShot(true);
    limit.start(ms);
    loop.exec();
}

// One run of the program. `Transport` is the benchmark's own link transport over the started
// process (it counts what it needs); `percorsi` may change paths after start-up set them and before
// the image and the settings are read.
template <class Transport>
struct Programma {
    QTemporaryDir dir;
    std::shared_ptr<platform::ChildProcess> processo = std::make_shared<platform::ChildProcess>();
    Transport* trasporto = nullptr;
    std::unique_ptr<MDIFrm> mdi;

    explicit Programma(const QByteArray& portMap, const std::function<void(const QTemporaryDir&)>& percorsi = {}) {
        QFile ports(dir.filePath(QStringLiteral("Ports.ini")));
        ports.open(QIODevice::WriteOnly);
        ports.write(portMap);
        ports.close();
        qputenv("PRJCOM_PORTS", ports.fileName().toLocal8Bit());
        QFile con(dir.filePath(QStringLiteral("Dm3.con")));
        con.open(QIODevice::WriteOnly);
        con.write("0\r\n");
        con.close();
        ModMain::ImpostaPercorsi(QStringLiteral(ROOT_DIR));
        ModMain::PathPortCom = dir.filePath(QStringLiteral("PortCom.ini"));
        ModMain::MaxPortaCom = 19;
        if (percorsi) percorsi(dir);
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
};

}  // namespace benchrun
