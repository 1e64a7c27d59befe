// The main module's small services: paths, the request slot and the mean petrol injection time.
#include "link/ModBlck.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"

#include <gtest/gtest.h>
#include <vector>

TEST(ImpostaPercorsi, EveryPathIsTheRootAndItsLiteral) {
    ModMain::ImpostaPercorsi("/opt/gas");
    EXPECT_EQ(ModMain::CartellaRadice, "/opt/gas");
    EXPECT_EQ(ModMain::PathSetCom, "/opt/gas/bin/SetCom.ini");
    EXPECT_EQ(ModMain::PathFirmware, "/opt/gas/bin/Tessil560.frh");
    EXPECT_EQ(ModMain::PathFlash, "/opt/gas/bin/Flash.ini");
    EXPECT_EQ(ModMain::PathConfigScale, "/opt/gas/lng/ConfigScale.ini");
    EXPECT_EQ(ModMain::PathXarCng, "/opt/gas/lng/selvocng.xar");
    EXPECT_EQ(ModMain::CartellaConfigGpl, "/opt/gas/Kest/ConfigLPG");
    EXPECT_EQ(ModMain::PathAcquisizioni, "/opt/gas/Kest/Acquisizioni");
    // A program directly under the file-system root has an empty root: the bare literals remain.
    ModMain::ImpostaPercorsi(ModGlobFunct::CartellaSuperiore("/bin"));
    EXPECT_EQ(ModMain::PathSetCom, "/bin/SetCom.ini");
    EXPECT_EQ(ModMain::PathPortCom, "/bin/PortCom.ini");
}

TEST(RichiediComando, OnlyAnEmptySlotTakesARequest) {
    ModMain::RichiestaPendente = RicNessuna;
    ModMain::RichiediComando(RicScriviBlocco3);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
    ModMain::RichiediComando(RicCancellaErrori);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
}

// An installer's change against what the slot holds: it takes an empty slot, takes the place of a
// periodic read still waiting, follows one that runs; while another change waits or runs it is refused,
// the page is put back and the installer is told, and nothing already queued is touched.
TEST(PostChange, AChangeNeverGivesWayToAPeriodicRead) {
    struct Case {
        const char* slot;
        int32_t pending, running, after;   // the slot, the request running, the change queued after a read
        int32_t pendingThen, afterThen;    // the same once the change is posted (or refused)
        bool posted;
    };
    const Case cases[] = {
        {"empty", RicNessuna, RicNessuna, RicNessuna, RicScriviBlocco3, RicNessuna, true},
        {"injector read waiting", RicLeggiBlocco3, RicNessuna, RicNessuna, RicScriviBlocco3, RicNessuna, true},
        {"freeze read waiting", RicLeggiFreezeFrame, RicNessuna, RicNessuna, RicScriviBlocco3, RicNessuna, true},
        {"injector read running", RicLeggiBlocco3, RicLeggiBlocco3, RicNessuna, RicLeggiBlocco3, RicScriviBlocco3, true},
        {"freeze read running", RicLeggiFreezeFrame, RicLeggiFreezeFrame, RicNessuna, RicLeggiFreezeFrame,
         RicScriviBlocco3, true},
        {"read running, a change after it", RicLeggiBlocco3, RicLeggiBlocco3, RicScriviMappa, RicLeggiBlocco3,
         RicScriviMappa, false},
        {"change waiting", RicScriviMappa, RicNessuna, RicNessuna, RicScriviMappa, RicNessuna, false},
        {"change running", RicSequenzaBlocco3, RicSequenzaBlocco3, RicNessuna, RicSequenzaBlocco3, RicNessuna, false},
        {"file being written", RicCaricaFile, RicCaricaFile, RicNessuna, RicCaricaFile, RicNessuna, false},
    };
    std::vector<prompt::Box> notices;
    prompt::setNotifier([&](const prompt::Box& b) { notices.push_back(b); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ModMain::RichiestaPendente = c.pending;
        ModMain::RunningRequest = c.running;
        ModMain::ChangeAfterRead = c.after;
        notices.clear();
        int prepared = 0, restored = 0;
        const bool allowed = ModMain::ChangeAllowed([&] { ++restored; });
        EXPECT_EQ(allowed, c.posted);
        EXPECT_EQ(ModMain::PostChange(RicScriviBlocco3, [&] { ++prepared; }, [&] { ++restored; }), c.posted);
        EXPECT_EQ(ModMain::RichiestaPendente, c.pendingThen);
        EXPECT_EQ(ModMain::ChangeAfterRead, c.afterThen);
        EXPECT_EQ(prepared, c.posted ? 1 : 0) << "nothing is prepared for a change that is not posted";
        EXPECT_EQ(restored, c.posted ? 0 : 2) << "the page goes back to the unit's values when it is refused";
        ASSERT_EQ(notices.size(), c.posted ? 0u : 2u);
        if (!c.posted) {
            EXPECT_TRUE(notices[0].text.contains(QStringLiteral("not stored"))) << notices[0].text.toStdString();
            EXPECT_EQ(notices[0].key, notices[1].key) << "one notice, brought up to date, not a pile";
        }
        // A save asked for meanwhile is not taken either, and said as a save.
        if (!c.posted) {
            notices.clear();
            EXPECT_FALSE(ModMain::PostChange(RicSalvaFile, nullptr, nullptr));
            ASSERT_EQ(notices.size(), 1u);
            EXPECT_TRUE(notices[0].text.contains(QStringLiteral("not saved"))) << notices[0].text.toStdString();
        }
    }
    prompt::setNotifier(nullptr);
    ModMain::RichiestaPendente = ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
}

// Working offline there is no unit to take a change: only what changes the loaded file (opening one, the
// map reset, the maps' editors) or says why nothing is saved is posted; every other change is refused at
// once, the page put back on the loaded file's values, and the installer told why.
TEST(PostChange, WorkingOfflineOnlyWhatActsOnTheLoadedFileIsPosted) {
    const std::pair<int32_t, bool> cases[] = {
        {RicScriviBlocco3, false},  {RicSequenzaBlocco3, false}, {RicScriviBlocco2, false},
        {RicScriviBlocco5, false},  {RicScriviBlocco6, false},   {RicScriviCompensazioni, false},
        {RicScriviEmulazione, false}, {RicCancellaErrori, false}, {RicCommutazione, false},
        {RicAlimentazioneGpl, false}, {RicScriviMappa, true},     {RicScriviMappaObd, true},
        {RicCaricaFile, true},      {RicRipristinaMappe, true},  {RicSalvaFile, true},
    };
    std::vector<prompt::Box> notices;
    prompt::setNotifier([&](const prompt::Box& b) { notices.push_back(b); });
    ModMain::StatoComunicazione = StatoScollegato;
    for (const auto& [code, posted] : cases) {
        SCOPED_TRACE(code);
        ModMain::RichiestaPendente = ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
        notices.clear();
        int prepared = 0, restored = 0;
        EXPECT_EQ(ModMain::PostChange(code, [&] { ++prepared; }, [&] { ++restored; }), posted);
        EXPECT_EQ(ModMain::RichiestaPendente, posted ? code : RicNessuna);
        EXPECT_EQ(prepared, posted ? 1 : 0);
        EXPECT_EQ(restored, posted ? 0 : 1);
        ASSERT_EQ(notices.size(), posted ? 0u : 1u);
        if (!posted) {
            EXPECT_TRUE(notices[0].text.contains(QStringLiteral("offline"))) << notices[0].text.toStdString();
        }
    }
    prompt::setNotifier(nullptr);
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModMain::RichiestaPendente = RicNessuna;
}

// An edit made with a page's keys against what the slot holds: it takes an empty slot or the place of a
// periodic read waiting, joins an edit of its own request still waiting (the newer hand-over, gathering
// both, takes the place of the older), and is queued after its own write or a periodic read running; it is
// refused, with one notice, while another change waits or runs. Nothing is handed over before the dispatcher
// runs the request.
TEST(PostEdit, AnEditJoinsItsOwnWaitingWriteOrFollowsItsOwnRunningWrite) {
    struct Case {
        const char* slot;
        int32_t pending, running, after;   // the slot, the request running, the change queued after it
        bool ownWaiting;                   // an edit of the same request posted before, still waiting
        int32_t pendingThen, afterThen;
        bool posted;
    };
    constexpr int32_t Own = RicScriviCompensazioni;
    const Case cases[] = {
        {"empty", RicNessuna, RicNessuna, RicNessuna, false, Own, RicNessuna, true},
        {"a periodic read waiting", RicLeggiBlocco3, RicNessuna, RicNessuna, false, Own, RicNessuna, true},
        {"its own write waiting", Own, RicNessuna, RicNessuna, true, Own, RicNessuna, true},
        {"its own write running", Own, Own, RicNessuna, false, Own, Own, true},
        {"its own write running, its next one queued", Own, Own, Own, true, Own, Own, true},
        // Another change running may write what the page shows (a configuration file): the edit waits for none.
        {"another change running", RicCaricaFile, RicCaricaFile, RicNessuna, false, RicCaricaFile, RicNessuna, false},
        {"a periodic read running", RicLeggiBlocco3, RicLeggiBlocco3, RicNessuna, false, RicLeggiBlocco3, Own, true},
        {"another change waiting", RicScriviBlocco5, RicNessuna, RicNessuna, false, RicScriviBlocco5, RicNessuna, false},
        {"a request running, another change queued", Own, Own, RicScriviBlocco2, false, Own, RicScriviBlocco2, false},
    };
    std::vector<prompt::Box> notices;
    prompt::setNotifier([&](const prompt::Box& b) { notices.push_back(b); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.slot);
        ModMain::ForgetWaitingEdits();
        // The slot as it was before the earlier edit of the same request was posted, and that edit.
        ModMain::RichiestaPendente = c.ownWaiting && c.running == RicNessuna ? RicNessuna : c.pending;
        ModMain::RunningRequest = c.running;
        ModMain::ChangeAfterRead = c.ownWaiting ? RicNessuna : c.after;
        std::vector<int> handedOver;
        if (c.ownWaiting) { ASSERT_TRUE(ModMain::PostEdit(Own, [&] { handedOver.push_back(1); }, nullptr)); }
        ASSERT_EQ(ModMain::RichiestaPendente, c.pending);
        ASSERT_EQ(ModMain::ChangeAfterRead, c.after);
        notices.clear();
        int restored = 0;
        EXPECT_EQ(ModMain::EditAllowed(Own), c.posted);
        EXPECT_EQ(ModMain::PostEdit(Own, [&] { handedOver.push_back(2); }, [&] { ++restored; }), c.posted);
        EXPECT_EQ(ModMain::RichiestaPendente, c.pendingThen);
        EXPECT_EQ(ModMain::ChangeAfterRead, c.afterThen);
        EXPECT_TRUE(handedOver.empty()) << "nothing is handed over before the request runs";
        EXPECT_EQ(ModMain::EditWaiting(Own), c.posted);
        EXPECT_EQ(restored, c.posted ? 0 : 1);
        ASSERT_EQ(notices.size(), c.posted ? 0u : 2u);
        if (!c.posted) {
            EXPECT_TRUE(notices[0].text.contains(QStringLiteral("not stored"))) << notices[0].text.toStdString();
        }
        // The dispatcher about to run it: the newer hand-over alone, once.
        ModMain::HandOverEdit(Own);
        ModMain::HandOverEdit(Own);
        EXPECT_EQ(handedOver, c.posted ? std::vector<int>{2} : std::vector<int>{}) << "the newer edit, once";
        EXPECT_FALSE(ModMain::EditWaiting(Own));
    }
    // An edit whose request left the slot without running waits no more, and is never handed over.
    ModMain::RichiestaPendente = ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
    int stale = 0;
    ASSERT_TRUE(ModMain::PostEdit(Own, [&] { ++stale; }, nullptr));
    ModMain::RichiestaPendente = RicNessuna;
    EXPECT_FALSE(ModMain::EditWaiting(Own));
    ModMain::RichiestaPendente = Own;
    ModMain::HandOverEdit(Own);
    EXPECT_EQ(stale, 0);
    // Working offline no edit is taken.
    ModMain::RichiestaPendente = RicNessuna;
    ModMain::StatoComunicazione = StatoScollegato;
    notices.clear();
    EXPECT_FALSE(ModMain::PostEdit(Own, nullptr, nullptr));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_TRUE(notices[0].text.contains(QStringLiteral("offline")));
    ModMain::StatoComunicazione = StatoNonConnesso;
    prompt::setNotifier(nullptr);
    ModMain::RichiestaPendente = ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
    ModMain::ForgetWaitingEdits();
}

TEST(CalcolaMediaTBenz, MeanOverRunningInjectors) {
    struct Case {
        int cylinders;
        std::vector<int> running;   // injector i at block 3 element 16 - i
        std::vector<int> times;     // injector i at block 1 element 15 - i
        int mean;
    };
    const Case cases[] = {
        {4, {1, 1, 1, 1}, {1000, 2000, 3000, 4000}, 2500},
        {4, {1, 0, 1, 0}, {1000, 9999, 3000, 9999}, 2000},   // stopped injectors do not count
        {2, {1, 1}, {1001, 1002}, 1002},                     // 1001.5 rounds to the even 1002
        {2, {1, 1}, {1000, 1001}, 1000},                     // 1000.5 rounds to the even 1000
        {3, {0, 0, 0}, {5, 5, 5}, 0},                        // none running
        {0, {1}, {5000}, 0},                                 // no cylinders
        {-2, {1}, {5000}, 0},
        {8, {1, 1, 1, 1, 1, 1, 1, 1}, {8, 8, 8, 8, 8, 8, 8, 16}, 9},
        {1, {2}, {4321}, 4321},                              // any state above 0 counts
        {1, {-1}, {4321}, 0},
    };
    for (const Case& c : cases) {
        ModBlck::Blocchi.assign(12, Blocco{});
        ModBlck::Blocchi[BloccoConfigurazione].Val.assign(40, 0);
        ModBlck::Blocchi[BloccoMisure].Val.assign(60, 0);
        ModBlck::Blocchi[BloccoConfigurazione].Val[1] = c.cylinders;
        for (size_t i = 0; i < c.running.size(); ++i) {
            ModBlck::Blocchi[BloccoConfigurazione].Val[16 - i] = c.running[i];
            ModBlck::Blocchi[BloccoMisure].Val[15 - i] = c.times[i];
        }
        EXPECT_EQ(ModMain::CalcolaMediaTBenz(), c.mean) << "cylinders " << c.cylinders;
    }
}

TEST(CalcolaMediaTBenz, ShortOrEmptyTableGivesZeroWithoutFault) {
    ModBlck::Blocchi.clear();
    EXPECT_EQ(ModMain::CalcolaMediaTBenz(), 0);
    ModBlck::Blocchi.assign(4, Blocco{});
    ModBlck::Blocchi[BloccoConfigurazione].Val = {0, 40};   // absurd cylinder count, no injector states
    EXPECT_EQ(ModMain::CalcolaMediaTBenz(), 0);
}
