// The main module's small services: paths, the request slot and the mean petrol injection time.
#include "link/ModBlck.h"
#include "startup/ModMain.h"

#include <gtest/gtest.h>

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
