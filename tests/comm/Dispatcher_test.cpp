// The request dispatcher: every request code with its action's outcome, the page refresh that follows
// it and the failure box; saving and writing configuration files; the block-3 writer's extras.
#include "MainWindowFixture.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/maps/FrmMatrix.h"
#include "startup/ModMain.h"
#include <QCheckBox>
#include <QFile>

namespace {

using mwtest::MainWindowTest;

enum class Guasto {
    Nessuno,
    Primo,           // the first link exchange of the request fails
    OgniModo2,       // every switch to the transfer mode fails
};

struct Caso {
    int32_t codice;
    int32_t pagina;
    Guasto guasto;
    std::vector<QString> chiamate;   // page methods called afterwards, in order
    int box;                         // failure boxes (text 9)
    bool sommaMappe = false;         // the map page shows both maps summed
    std::vector<const char*> nonFatto = {};   // what each failure box says was not done, after text 9
};

const QString Cfg1 = QStringLiteral("FrmConfig.AggiornaSelezioni");
const QString Cfg2 = QStringLiteral("FrmConfig.SelezionaSensoreLivello");
const QString Cfg3 = QStringLiteral("FrmConfig.CaricaSoglieLivello");
const QString InjF = QStringLiteral("FrmInjSet.AggiornaSelezioni(False)");
const QString InjT = QStringLiteral("FrmInjSet.AggiornaSelezioni(True)");
const QString Lam = QStringLiteral("FrmConfLambda.AggiornaSelezioni");
const QString Tasti = QStringLiteral("FrmMatrix.AbilitaTasti");
const QString Griglia = QStringLiteral("FrmMatrix.CaricaMatriceInGriglia(MappaCorrezione)");
const QString GrigliaObd = QStringLiteral("FrmMatrix.CaricaMatriceInGriglia(MappaObd)");
const QString Somma = QStringLiteral("FrmMatrix.CaricaMatriceInGrigliaAll");

TEST_F(MainWindowTest, EveryRequestCodeRunsItsActionRefreshAndFailureBox) {
    const std::vector<Caso> casi = {
        // Every read redraws every list of the injector page (also one that shows something else).
        {RicLeggiBlocco3, PaginaGenerale, Guasto::Nessuno, {InjT}, 0},
        {RicLeggiBlocco3, PaginaGenerale, Guasto::Primo, {InjT}, 0},   // a failed read reports nothing
        {RicLeggiBlocco3, PaginaConfigurazione, Guasto::Nessuno, {InjT, Cfg1}, 0},
        {RicCancellaErrori, PaginaErrori, Guasto::Nessuno, {}, 0},
        {RicCancellaErrori, PaginaErrori, Guasto::Primo, {}, 1, false, {"error memory"}},
        {RicScriviBlocco3, PaginaConfigurazione, Guasto::Nessuno, {Cfg1, Cfg2, Cfg3}, 0},
        {RicScriviBlocco3, PaginaIniettori, Guasto::Nessuno, {InjT}, 0},
        {RicScriviBlocco3, PaginaGenerale, Guasto::Nessuno, {}, 0},
        // After a failed write the page is redrawn too, so that it shows what the unit holds.
        {RicScriviBlocco3, PaginaConfigurazione, Guasto::Primo, {Cfg1, Cfg2, Cfg3}, 1, false,
         {"configuration and injector settings"}},
        {RicScriviMappa, PaginaParametri, Guasto::Nessuno, {QStringLiteral("FrmParam.AggiornaSelezioni"), Tasti}, 0},
        {RicScriviMappa, PaginaMappaFasce, Guasto::Nessuno, {Griglia, Tasti}, 0},
        {RicScriviMappa, PaginaMappaFasce, Guasto::Nessuno, {Somma, Tasti}, 0, true},
        {RicScriviMappa, PaginaMappaLibera, Guasto::Nessuno, {Tasti}, 0, true},   // free grid: not reloaded
        {RicScriviMappa, PaginaMappaFasce, Guasto::Primo, {Griglia, Tasti}, 1, false,
         {"correction map and the petrol-contribution parameters"}},
        {RicCommutazione, PaginaGenerale, Guasto::Primo, {}, 1, false, {"changeover between petrol and gas"}},
        {RicSequenzaBlocco3, PaginaIniettori, Guasto::Nessuno, {InjT}, 0},
        {RicSequenzaBlocco3, PaginaIniettori, Guasto::Primo, {InjT}, 1, false, {"injector mode"}},
        {RicScriviBlocco6, PaginaConfigurazione, Guasto::Nessuno, {Cfg1}, 0},
        {RicScriviBlocco6, PaginaConfigurazione, Guasto::Primo, {Cfg1}, 1, false, {"changeover delays"}},
        {RicScriviCompensazioni, PaginaCompensazioni, Guasto::Nessuno,
         {QStringLiteral("FrmCompensa.AggiornaTabelledaVettori")}, 0},
        {RicScriviCompensazioni, PaginaGenerale, Guasto::Primo, {}, 1, false, {"compensation tables"}},
        {RicScriviMappaObd, PaginaMappaFasce, Guasto::Nessuno, {GrigliaObd, Tasti}, 0},
        {RicScriviMappaObd, PaginaMappaFasce, Guasto::Primo, {GrigliaObd, Tasti}, 1, false, {"OBD correction map"}},
        {RicScriviBlocco5, PaginaServizio, Guasto::Nessuno, {QStringLiteral("FrmAbout.VisualizzaDatiCentralina")}, 0},
        {RicScriviBlocco5, PaginaServizio, Guasto::Primo, {}, 1, false, {"production data"}},
        {RicScriviBlocco2, PaginaLambda, Guasto::Nessuno, {InjT, Lam}, 0},
        {RicScriviBlocco2, PaginaErrori, Guasto::Nessuno, {InjT, QStringLiteral("FrmError.AggiornaAbilitazioni")}, 0},
        {RicScriviBlocco2, PaginaGenerale, Guasto::Primo, {InjT}, 1, false, {"operating options"}},
        {RicLeggiFreezeFrame, PaginaErrori, Guasto::Primo, {}, 0},   // never a failure
        {RicAlimentazioneGpl, PaginaConfigurazione, Guasto::Nessuno, {Cfg1}, 0},
        {RicAlimentazioneCng, PaginaConfigurazione, Guasto::Primo, {Cfg1}, 1, false, {"fuel (LPG or CNG)"}},
        {RicScriviEmulazione, PaginaLambda, Guasto::Nessuno, {Lam}, 0},
        {RicScriviEmulazione, PaginaLambda, Guasto::Primo, {Lam}, 1, false, {"lambda emulation settings"}},
        {RicScriviBlocco3Emulazione, PaginaLambda, Guasto::Nessuno, {Lam}, 0},
        // Both steps report, each naming its own part.
        {RicScriviBlocco3Emulazione, PaginaLambda, Guasto::OgniModo2, {Lam}, 2, false,
         {"lambda probe type", "lambda emulation settings"}},
        {99, PaginaGenerale, Guasto::Nessuno, {}, 1, false, {"operation asked of the control unit"}},   // nobody posts it
    };
    Connetti();
    ModBlck::TramaBlocco5 = fake::unitRequest(EcuScriviBlocco5, ByteString(12, '\x05'));
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << "code " << c.codice << " page " << c.pagina << " fault "
                                        << static_cast<int>(c.guasto));
        mdi->frmMatrix->ChkAbilitaAll->setChecked(c.sommaMappe);
        mdi->SelezioneScheda(c.pagina);
        ModMain::RichiestaPendente = RicNessuna;   // pages 1 and 9 ask for block 3 when selected
        // What the posting pages prepare: a map change, an injector job, the prepared frames.
        ModBlck::MappaCorrezione[0][0] ^= 1;
        ModBlck::MappaObd[0][0] ^= 1;
        ModBlck::SequenzaTipo = 1;
        ModBlck::SequenzaIndice = 0;
        ModBlck::SequenzaModo = 3;
        ModBlck::TramaBlocco6 = fake::unitRequest(EcuScriviBlocco6, link->blockData(BloccoRitardoCommutazione));
        ModBlck::TramaBlocco7 = fake::unitRequest(EcuScriviBlocco7, link->blockData(BloccoCompensazioneRiduttore));
        ModBlck::TramaBlocco8 = fake::unitRequest(EcuScriviBlocco8, link->blockData(BloccoCompensazioneGas));
        ModBlck::TramaBlocco9 = fake::unitRequest(EcuScriviBlocco9, link->blockData(BloccoCompensazionePressione));
        if (c.guasto == Guasto::Primo) link->failRequest(link->requestCount() + 1, fake::Fault::BadLength);
        if (c.guasto == Guasto::OgniModo2)
            for (int i = 0; i < 2; ++i)
                link->failWhen([](const fake::Request& r) { return r.command == LineaImpostaModo && r.payload == "\x02"; },
                               fake::Fault::BadLength);
        calls.clear();
        prompts->shown.clear();
        link->clearRecording();
        ModMain::RichiediComando(c.codice);

        Tick();

        EXPECT_EQ(calls, c.chiamate);
        EXPECT_EQ(BoxFallimento(), c.box);
        std::vector<QString> detti;
        for (const prompt::Box& b : prompts->shown)
            if (b.text.startsWith(Lingue.Voce(9) + QLatin1Char('\n'))) detti.push_back(b.text.section(QLatin1Char('\n'), 1));
        ASSERT_EQ(detti.size(), c.nonFatto.size());
        for (size_t i = 0; i < detti.size(); ++i)
            EXPECT_TRUE(detti[i].contains(QLatin1String(c.nonFatto[i])) && detti[i].contains(QLatin1String("not")))
                << detti[i].toStdString();
        EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
        EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        ModMain::FlagCollegamentoPerso = 0;
    }
}

TEST_F(MainWindowTest, ARequestRunsAloneAndAPostMadeMeanwhileIsDropped) {
    Connetti();
    mdi->SelezioneScheda(PaginaConfigurazione);
    ModMain::RichiestaPendente = RicNessuna;
    ModBlck::ModificheBlocco3 = {Modifica{4, 1, 0}};
    int32_t statoDurante = -1;
    link->linkHook = [&](const fake::Request&) -> std::optional<fake::LinkReply> {
        statoDurante = ModMain::StatoComunicazione;
        ModMain::RichiediComando(RicScriviBlocco6);   // a second edit while the first runs
        return std::nullopt;
    };
    ModMain::RichiediComando(RicScriviBlocco3);
    calls.clear();
    Tick();
    EXPECT_EQ(statoDurante, StatoEsecuzioneRichiesta);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);   // dropped, not queued
    // The page is redrawn from the table, which holds the value the unit reported back.
    EXPECT_EQ(calls, (std::vector<QString>{Cfg1, Cfg2, Cfg3}));
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[1], 4);
}

TEST_F(MainWindowTest, ABlock3WriteRecomputesTheRpmConstantAndKeepsTheSafetyBit) {
    Connetti();
    ByteString b3 = link->blockData(BloccoConfigurazione);
    ModBlck::ModificheBlocco3 = {Modifica{4, 1, 0}, Modifica{0, 33, 0x40}};   // the unit is told the bit is clear
    ModMain::RichiediComando(RicScriviBlocco3);
    Tick();
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 3 * 240000000.0f / (4 * 16));
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[33] & 0x40, 0x40);
    EXPECT_EQ(ModBlck::ModificheBlocco3.size(), 1u);
}

// The last exchange of a block-3 write (the mode going back) fails after the unit's new block was
// read back: the table holds the new counts, and the rpm constant must follow them all the same.
TEST_F(MainWindowTest, ABlock3WriteThatFailsLateStillKeepsTheRpmConstantInStep) {
    Connetti();
    ModBlck::ModificheBlocco3 = {Modifica{4, 1, 0}};   // 4 cylinders with the unit's 3 coils
    link->failRequest(link->requestCount() + 5, fake::Fault::BadLength);
    ModMain::RichiediComando(RicScriviBlocco3);
    Tick();
    ASSERT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[1], 4);
    EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, 3 * 240000000.0f / (4 * 16));
}

TEST_F(MainWindowTest, ReadingBlock3AgainKeepsTheRpmConstantInStepWithIt) {
    struct Case {
        bool readFails;
        float expected;
    };
    const std::vector<Case> cases = {
        {false, 4 * 240000000.0f / (4 * 16)},   // the unit now reports 4 cylinders and 4 coils
        {true, 3 * 240000000.0f / (6 * 16)},    // nothing read: the block and its constant stay
    };
    const ByteString original = link->blockData(BloccoConfigurazione);   // 6 cylinders, 3 coils
    for (const Case& c : cases) {
        link->setBlockData(BloccoConfigurazione, original);
        ModMain::FlagCollegamentoPerso = 1;
        Connetti();
        ByteString b3 = original;
        b3[0] = 4;   // coils
        b3[1] = 4;   // cylinders
        link->setBlockData(BloccoConfigurazione, b3);
        if (c.readFails) link->failRequest(link->requestCount() + 1, fake::Fault::BadLength);
        ModMain::RichiediComando(RicLeggiBlocco3);
        Tick();
        EXPECT_FLOAT_EQ(ModBlck::CostanteGiri, c.expected) << c.readFails;
    }
}

TEST_F(MainWindowTest, SavingShowsTheFileNameBeforeText84) {
    Connetti();
    const QString path = Radice(QStringLiteral("Kest/ConfigLPG/officina.var"));
    ModMain::FileDaSalvare = path;
    mdi->LoadedFile = QStringLiteral(" [officina.var] ");
    ModMain::RichiediComando(RicSalvaFile);
    Tick();
    ASSERT_EQ(prompts->shown.size(), 1u);
    EXPECT_EQ(prompts->shown[0].text, mdi->LoadedFile + QStringLiteral(" ") + Lingue.Voce(84));
    EXPECT_EQ(prompts->shown[0].title, Lingue.Voce(0));
    EXPECT_TRUE(QFile::exists(path));
    EXPECT_TRUE(ModMain::FileDaSalvare.isEmpty());
}

TEST_F(MainWindowTest, WritingAConfigurationFileReconnectsAtTheNextTick) {
    Connetti();
    ModMain::FileDaCaricare = ModMain::PathXarGpl;
    ModMain::RichiediComando(RicCaricaFile);
    Tick();
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    EXPECT_TRUE(ModMain::FileDaCaricare.isEmpty());
    EXPECT_EQ(link->storeCount, 1);
    link->clearRecording();
    Tick();
    EXPECT_EQ(link->trace().at(2), "3:00");
    EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
}

}  // namespace
