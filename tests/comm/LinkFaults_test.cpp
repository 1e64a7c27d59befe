// The main window, the real communication process and the simulated unit under the faults of the
// link: the process killed while polling and while a request runs, missing at start, a slow unit,
// a unit whose replies are always damaged, and closing that asks at most once.
#include "comm/FrmRicercaPorta.h"
#include "comm/PortChoice.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmGenerale.h"
#include "platform/UserPrompt.h"
#include "support/LiveUnit.h"
#include "ui/MessageBoxes.h"
#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QTime>
#include <cerrno>
#include <csignal>
#include <sys/wait.h>

using live::LiveUnit;

namespace {

bool gone(pid_t pid) { return ::kill(pid, 0) != 0 && errno == ESRCH; }

// The messages shown that are not the link's ordinary failure box.
int stoppedMessages(const fake::ScriptedPrompt& p) {
    int n = 0;
    for (const auto& shown : p.shown)
        if (shown.text.contains(QStringLiteral("communication program"))) ++n;
    return n;
}

// The notices on screen: message boxes shown that wait for nothing.
std::vector<QMessageBox*> noticesShown() {
    std::vector<QMessageBox*> shown;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && !box->isModal()) shown.push_back(box);
    return shown;
}

// Presses and lets go of the mouse button over a button, as the installer does.
void click(QAbstractButton* b) {
    const QPointF centre = QRectF(b->rect()).center();
    const QPointF global = b->mapToGlobal(centre);
    QMouseEvent press(QEvent::MouseButtonPress, centre, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, centre, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(b, &press);
    QCoreApplication::sendEvent(b, &release);
}

// The same over a box's OK.
void clickOk(QMessageBox& box) {
    QAbstractButton* ok = box.button(QMessageBox::Ok);
    ASSERT_NE(ok, nullptr);
    click(ok);
}

}  // namespace

// Killed while the program polls, and killed while a request runs (the unit made slow so that the
// request is in progress when it dies): the program says once that the communication program
// stopped, starts it again, reconnects and polls; the dead process is reaped, never left a zombie.
TEST(LinkFaults, AKilledCommunicationProgramIsToldOnceStartedAgainAndPollingGoesOn) {
    for (const bool duringRequest : {false, true}) {
        SCOPED_TRACE(duringRequest ? "during a request" : "while polling");
        LiveUnit unit;
        unit.mapPorts(0);
        unit.start();
        ASSERT_TRUE(unit.waitConnected());
        const pid_t first = LiveUnit::prjcomPid();
        ASSERT_GT(first, 0);
        // The request runs inside one tick: it is killed from a timer that fires within its waits.
        bool killed = false;
        auto killer = unit.every(5, [&] {
            if (killed || (duringRequest && ModMain::StatoComunicazione != StatoEsecuzioneRichiesta)) return;
            killed = ::kill(first, SIGKILL) == 0;
        });
        if (duringRequest) {
            unit.control("delayms=150");
            ModMain::RichiediComando(RicLeggiBlocco3);
        }
        ASSERT_TRUE(unit.waitFor([&] { return killed && !unit.prompts->shown.empty(); }, 10));
        killer.reset();
        const size_t afterKill = unit.requests.size();
        ASSERT_TRUE(unit.waitFor(
            [&] { return ModMain::StatoComunicazione == StatoConnesso && unit.unitFrames(0x0C, afterKill) >= 5; }, 20));
        EXPECT_EQ(unit.prompts->shown.size(), 1u);
        EXPECT_EQ(stoppedMessages(*unit.prompts), 1);
        EXPECT_TRUE(gone(first));
        EXPECT_GT(LiveUnit::prjcomPid(), 0);
        EXPECT_NE(LiveUnit::prjcomPid(), first);
    }
}

// While the notice saying that the communication program stopped is up, the windows go on refreshing
// (it holds nothing up): the general page says the unit is not connected and no display shows the last
// values read as live ones. Once the program has been started again, the unit is found and shown.
TEST(LinkFaults, WhileTheStoppedBoxIsUpNoDisplayClaimsALiveUnit) {
    LiveUnit unit;
    unit.mapPorts(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    FrmGenerale* generale = unit.mdi->frmGenerale;
    auto vista = [&] {
        unit.mdi->Timer2_Timer();
        unit.mdi->frmBar->VisulizzaBarraVariabili();
        std::vector<std::string> v{generale->LblCom->text().toStdString(), generale->LabelRPM->text().toStdString(),
                                   unit.mdi->frmBar->TxtBarRpm->text().toStdString()};
        for (const Shape* led : generale->ShpLevAct) v.push_back(std::to_string(led->backColor()));
        return v;
    };
    const std::string collegata = generale->Str_ECUPlugON.toStdString();
    ASSERT_TRUE(unit.waitFor([&] { return vista()[0] == collegata && vista()[2] != "---"; }, 5));

    std::vector<std::string> conIlMessaggio;
    prompt::setNotifier([&](const prompt::Box& box) {
        if (box.text.contains(QStringLiteral("communication program stopped"))) conIlMessaggio = vista();
    });
    ASSERT_EQ(::kill(LiveUnit::prjcomPid(), SIGKILL), 0);
    ASSERT_TRUE(unit.waitFor([&] { return !conIlMessaggio.empty(); }, 10));
    EXPECT_EQ(conIlMessaggio[0], generale->Str_ECUPlugOFF.toStdString());
    EXPECT_EQ(conIlMessaggio[1], "---");
    EXPECT_EQ(conIlMessaggio[2], "---");
    for (size_t i = 3; i < conIlMessaggio.size(); ++i) EXPECT_EQ(conIlMessaggio[i], "0") << "LED " << i - 3 << " black";

    ASSERT_TRUE(unit.waitFor([&] { return ModMain::StatoComunicazione == StatoConnesso && vista()[2] != "---"; }, 20));
    EXPECT_EQ(vista()[0], collegata);
}

// Killed three times, each time after the program reconnected: one notice is on screen, not three stacked
// in one place, and it says how many times the communication program stopped and when last (a time of
// day in digits, that of the third death). Once the installer closes it with OK, the next death opens a
// new notice, which goes on counting.
TEST(LinkFaults, RepeatedDeathsKeepOneNoticeUpToDateAndAfterItsOkTheNextOpensANewOne) {
    LiveUnit unit;
    unit.mapPorts(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    ui::installNoticePresenter();
    const QRegularExpression timeOfDay(QStringLiteral("\\b(\\d\\d:\\d\\d:\\d\\d)\\b"));
    QTime killedAt;
    // Kills the communication program and waits until the program polls the unit through a new one.
    const auto killAndReconnect = [&] {
        const pid_t before = LiveUnit::prjcomPid();
        killedAt = QTime::currentTime();
        LiveUnit::killPrjCom();
        ASSERT_TRUE(unit.waitFor([&] { return LiveUnit::prjcomPid() > 0 && LiveUnit::prjcomPid() != before; }, 10));
        const size_t afterKill = unit.requests.size();
        ASSERT_TRUE(unit.waitFor(
            [&] { return ModMain::StatoComunicazione == StatoConnesso && unit.unitFrames(0x0C, afterKill) >= 3; }, 20));
    };
    // The time the notice names is the last death's: not before it was killed, not after it was told.
    const auto namesTheLastDeath = [&](const QMessageBox& box) {
        const QRegularExpressionMatch m = timeOfDay.match(box.text());
        if (!m.hasMatch()) return false;
        const QTime named = QTime::fromString(m.captured(1), QStringLiteral("HH:mm:ss"));
        return named.isValid() && named >= killedAt.addMSecs(-killedAt.msec()) && named <= QTime::currentTime();
    };

    for (int death = 1; death <= 3; ++death) {
        SCOPED_TRACE(death);
        ASSERT_NO_FATAL_FAILURE(killAndReconnect());
        ASSERT_EQ(noticesShown().size(), 1u);
    }
    QMessageBox* notice = noticesShown().front();
    EXPECT_TRUE(notice->text().contains(QStringLiteral("stopped 3 times"))) << notice->text().toStdString();
    EXPECT_TRUE(namesTheLastDeath(*notice)) << notice->text().toStdString();

    clickOk(*notice);
    QCoreApplication::processEvents();
    EXPECT_TRUE(noticesShown().empty());
    ASSERT_NO_FATAL_FAILURE(killAndReconnect());
    const std::vector<QMessageBox*> after = noticesShown();
    ASSERT_EQ(after.size(), 1u);
    EXPECT_TRUE(after.front()->text().contains(QStringLiteral("stopped 4 times"))) << after.front()->text().toStdString();
    EXPECT_TRUE(namesTheLastDeath(*after.front())) << after.front()->text().toStdString();
    after.front()->close();
}

// Working without the unit, nothing talks to the communication program, so nothing sees it die; the
// search the installer starts later finds it dead. That death is told and counted like one an exchange
// finds (the notice says it stopped), and the search goes on through the program started again.
TEST(LinkFaults, ADeathFoundWhenASearchBeginsIsToldLikeAnyOther) {
    LiveUnit unit;
    unit.mapPorts(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    ModMain::FlagLavoraScollegato = 1;
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    const int toldBefore = ModPipe::ProcessiTerminati;
    const pid_t first = LiveUnit::prjcomPid();
    LiveUnit::killPrjCom();
    ASSERT_TRUE(unit.waitFor([&] { return gone(first) || LiveUnit::prjcomPid() != first; }, 10));
    unit.waitFor([] { return false; }, 0.3);   // the program works on without the unit meanwhile
    EXPECT_EQ(ModPipe::ProcessiTerminati, toldBefore) << "nothing exchanged, nothing found";

    unit.mdi->frmFirmware->FrmCom->CmdSearchCom->click();
    const size_t afterSearch = unit.requests.size();
    ASSERT_TRUE(unit.waitFor(
        [&] { return ModMain::StatoComunicazione == StatoConnesso && unit.unitFrames(0x0C, afterSearch) >= 3; }, 20));
    EXPECT_EQ(ModPipe::ProcessiTerminati, toldBefore + 1);
    ASSERT_EQ(unit.prompts->notices.size(), 1u);
    EXPECT_TRUE(unit.prompts->notices[0].text.contains(QStringLiteral("communication program stopped at")))
        << unit.prompts->notices[0].text.toStdString();
    EXPECT_EQ(stoppedMessages(*unit.prompts), 1);
}

// Missing at start: one message with the path and the reason; the program works without a unit
// instead of searching, and closes at once without asking anything more.
TEST(LinkFaults, AMissingCommunicationProgramLeavesTheProgramUnconnectedAndClosingAtOnce) {
    LiveUnit unit;
    unit.mapPorts(0);
    unit.start(unit.path("bin/NoSuchPrjCom"));
    ASSERT_FALSE(unit.startError.isEmpty());
    // Start-up tells the user once the dictionary is there.
    prompt::show(ModPipe::TestoAvvioFallito(unit.startError), prompt::Buttons::Ok, prompt::Icon::Critical);
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 10));
    ASSERT_EQ(unit.prompts->shown.size(), 1u);
    EXPECT_TRUE(unit.prompts->shown[0].text.contains(unit.path("bin/NoSuchPrjCom")));
    EXPECT_TRUE(unit.portsOpened().empty());
    EXPECT_TRUE(unit.mdi->windowTitle().contains(Lingue.Voce(7)));

    unit.mdi->close();
    ASSERT_TRUE(unit.waitFor([&] { return !unit.mdi->isVisible(); }, 5));
    EXPECT_EQ(unit.prompts->shown.size(), 1u);
}

// A unit that answers 200 ms late is within the settings' wait: it is found, read and polled, on
// the virtual clock (the process moves the shared time while the unit takes its time).
TEST(LinkFaults, ASlowUnitIsFoundAndPolled) {
    LiveUnit unit(live::Clock::Virtual);
    unit.mapPorts(0, "delayms=200");
    unit.start();
    const double t0 = platform::monotonicMicros();
    ASSERT_TRUE(unit.waitConnected(60));
    const size_t connected = unit.requests.size();
    ASSERT_TRUE(unit.waitFor([&] { return unit.unitFrames(0x0C, connected) >= 10; }, 60));
    EXPECT_TRUE(unit.prompts->shown.empty());
    EXPECT_EQ(unit.portsOpened(), std::vector<int>{0});
    // Ten polls of a unit that takes 200 ms each: the shared time moved with the unit.
    EXPECT_GE(platform::monotonicMicros() - t0, 10 * 200'000.0);
}

// A unit whose every reply has a bad checksum is named in the search window, and the search goes on.
TEST(LinkFaults, AUnitWithDamagedRepliesIsNamedWhileTheSearchGoesOn) {
    LiveUnit unit(live::Clock::Virtual);
    unit.mapPorts(0, "badsum=all");
    unit.start();
    // The search runs inside one tick: what it shows is read from a timer within its waits, and
    // then the installer stops it.
    QString note;
    auto watcher = unit.every(100, [&] {
        if (!note.isEmpty() || unit.portsOpened().size() < 25) return;
        note = unit.mdi->frmRicercaPorta->LblNote->text();
        ModMain::FlagLavoraScollegato = 1;
    });
    ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 600));
    EXPECT_TRUE(note.contains(QStringLiteral("USB"))) << note.toStdString();
    EXPECT_TRUE(note.contains(QStringLiteral("damaged"))) << note.toStdString();
    EXPECT_TRUE(unit.prompts->shown.empty());
}

// A unit that answers its identification but not a later read of the connection (no answer, or a reply of
// another length, as from a firmware the program does not know) is never connected, and the search goes
// on as it must: once the same read has failed a few times running, the search window says so in words,
// naming the port and the data, and Stop works without the unit. Nothing is written to the unit.
TEST(LinkFaults, AUnitWhoseDataCannotBeReadIsSaidWhileTheSearchGoesOn) {
    const struct {
        const char* nome;
        const char* guasto;
        uint8_t comando;   // the read that fails
        std::string sezione;
    } casi[] = {
        {"no answer to its production data", "mutecmd=2B", 0x2B, "[COLL]"},
        {"production data of another length", "shortcmd=2B", 0x2B, "[COLL]"},
        {"no answer to its correction map", "mutecmd=12", EcuLeggiMappa, "[MAP_0]"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        LiveUnit unit(live::Clock::Virtual);
        unit.serveFromEcusim(0, {QString::fromLatin1(c.guasto)});
        const auto prima = unit.unitReport();
        unit.start();
        const QString detto = PortChoice::TestoCentralinaIlleggibile(QStringLiteral("USB"), PortChoice::NomeDati(c.sezione),
                                                                     unit.mdi->frmRicercaPorta->CmdStop->text());
        // The search runs inside one tick: what it shows is read from a timer within its waits.
        bool troppoPresto = false;
        QString nota;
        auto watcher = unit.every(20, [&] {
            const QString ora = unit.mdi->frmRicercaPorta->LblNote->text();
            if (unit.unitFrames(c.comando) < size_t(PortChoice::NoteRicerca::LettureFalliteDaDire)) {
                troppoPresto = troppoPresto || ora.contains(detto);
                return;
            }
            // Said while the search goes round every port again, not only once.
            if (!nota.isEmpty() || unit.portsOpened().size() < 45) return;
            nota = ora;
            click(unit.mdi->frmRicercaPorta->CmdStop);
        });
        ASSERT_TRUE(unit.waitFor([] { return ModMain::StatoComunicazione == StatoScollegato; }, 600));
        EXPECT_FALSE(troppoPresto);
        EXPECT_EQ(nota.toStdString(), detto.toStdString());
        EXPECT_TRUE(unit.prompts->shown.empty());
        for (uint8_t scrittura : {EcuScriviBlocco2, EcuScriviBlocco3, EcuScriviBlocco5, EcuScriviMappa, EcuScriviParametriMappa,
                                  EcuMemorizza})
            EXPECT_EQ(unit.unitFrames(scrittura), 0u) << int(scrittura);
        const auto dopo = unit.unitReport();
        for (const char* k : {"b2", "b3", "b5", "b6", "b11", "map", "obd", "params", "flash"}) EXPECT_EQ(dopo.at(k), prima.at(k)) << k;
    }
}

// The unit served from a process of its own, as a real one on its cable: PrjCom killed on the virtual
// clock, the program reconnects through the new one and finds the unit holding what it was given
// before (the unit never restarted), and what the unit reports of itself matches the program's table.
TEST(LinkFaults, AUnitInItsOwnProcessOutlivesAKilledCommunicationProgram) {
    LiveUnit unit(live::Clock::Virtual);
    unit.serveFromEcusim(0);
    unit.start();
    ASSERT_TRUE(unit.waitConnected());
    ModBlck::ModificheBlocco3 = {Modifica{6, 1, 0}};   // six cylinders
    ModMain::RichiediComando(RicScriviBlocco3);
    ASSERT_TRUE(unit.waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
    const QByteArray written = unit.unitReport()["b3"];
    ASSERT_EQ(written.split(',').value(1), "6");

    const pid_t first = LiveUnit::prjcomPid();
    LiveUnit::killPrjCom();
    ASSERT_TRUE(unit.waitFor([&] { return LiveUnit::prjcomPid() > 0 && LiveUnit::prjcomPid() != first; }, 10));
    const size_t afterKill = unit.requests.size();
    ASSERT_TRUE(unit.waitFor(
        [&] { return ModMain::StatoComunicazione == StatoConnesso && unit.unitFrames(0x0C, afterKill) >= 3; }, 30));
    EXPECT_EQ(stoppedMessages(*unit.prompts), 1);
    EXPECT_EQ(unit.unitReport()["b3"], written);
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val.at(1), 6);
}
