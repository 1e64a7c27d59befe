// The request dispatcher: every request code with its action's outcome, the pages redrawn after it and
// the failure box; saving and writing configuration files; the block-3 writer's extras.
#include "MainWindowFixture.h"
#include "comm/CutWrites.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/config/FrmConfig.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/RichTextBox.h"
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <algorithm>
#include <array>
#include <functional>
#include <map>

namespace {

using mwtest::MainWindowTest;

enum class Guasto {
    Nessuno,
    Primo,           // the first link exchange of the request fails
    OgniModo2,       // every switch to the transfer mode fails
};

// What the pages show of the unit, one control each. The page drawn again after a request shows the
// unit's value there, whatever the control showed instead.
struct Vista {
    QString nome;
    const QWidget* controllo;
    std::function<QString()> mostra;
    std::function<void()> cambia;          // the control shows something else than the unit's value
    std::function<QString()> unita = {};   // the unit's value as the control shows it; none: as it showed it before
};

const QString Cilindri = QStringLiteral("the configuration page's cylinders");
const QString Sensore = QStringLiteral("the configuration page's level sensor");
const QString Soglie = QStringLiteral("the configuration page's level thresholds");
const QString Iniettori = QStringLiteral("the injector page's minimum time");
const QString Sonda = QStringLiteral("the lambda page's probe");
const QString Tasti = QStringLiteral("the map page's step buttons");
const QString Griglia = QStringLiteral("the map grid with the correction map");
const QString GrigliaObd = QStringLiteral("the map grid with the OBD map");
const QString Somma = QStringLiteral("the map grid with both maps summed");
const QString Parametri = QStringLiteral("the parameter page's high-rpm strategy");
const QString Compensazioni = QStringLiteral("the compensation tables");
const QString Produzione = QStringLiteral("the service page's production data");
const QString Diagnosi = QStringLiteral("the error page's diagnosis box");

// Page methods the main window reports calling, for the tests of the order of what a request does.
const QString Cfg1 = QStringLiteral("FrmConfig.AggiornaSelezioni");
const QString Cfg2 = QStringLiteral("FrmConfig.SelezionaSensoreLivello");
const QString Cfg3 = QStringLiteral("FrmConfig.CaricaSoglieLivello");

Vista Lista(const QString& nome, QComboBox* c, std::function<QString()> unita = {}) {
    return {nome, c, [c] { return c->currentText() + QStringLiteral(" (item %1)").arg(c->currentIndex()); },
            [c] {
                const QSignalBlocker b(c);
                c->setCurrentIndex(c->count() > 1 ? (c->currentIndex() + 1) % c->count() : -1);
            },
            std::move(unita)};
}

Vista Cella(const QString& nome, FlexGrid* g, std::function<QString()> unita = {}) {
    return {nome, g, [g] { return g->TextMatrix(1, 1); }, [g] { g->setTextMatrix(1, 1, QStringLiteral("?")); },
            std::move(unita)};
}

int Scelto(const std::array<QRadioButton*, 3>& gruppo) {
    for (size_t i = 0; i < gruppo.size(); ++i)
        if (gruppo[i]->isChecked()) return int(i);
    return -1;
}

QString ConSegno(uint8_t b) { return QString::number(static_cast<int8_t>(b)); }

std::vector<Vista> VisteDelleUnita(MDIFrm& mdi) {
    FrmMatrix* m = mdi.frmMatrix;
    QLabel* soglia = mdi.frmConfig->LblLevelVal[0];
    QCheckBox* diagnosi = mdi.frmError->ChkAbilDiag;
    RichTextBox* produzione = mdi.frmAbout->RtbAbout;
    QComboBox* cilindri = mdi.frmConfig->CmbNumCilindri;
    QLineEdit* minimo = mdi.frmInjSet->TxtMinTimePPG;
    const std::array<QRadioButton*, 3> strategia = mdi.frmParam->optionHigh;
    return {
        Lista(Cilindri, cilindri,
              [cilindri] {
                  const QString n = QString::number(ModBlck::Blocchi[BloccoConfigurazione].Val[1]);
                  return n + QStringLiteral(" (item %1)").arg(cilindri->findText(n));
              }),
        Lista(Sensore, mdi.frmConfig->CmbTipoLev),
        {Soglie, soglia, [soglia] { return soglia->text(); }, [soglia] { soglia->setText(QStringLiteral("?")); }},
        {Iniettori, minimo, [minimo] { return minimo->text(); }, [minimo] { minimo->setText(QStringLiteral("?")); }},
        Lista(Sonda, mdi.frmConfLambda->CmbSondaSel),
        {Tasti, m->CmdUp, [m] { return QString::number(m->CmdUp->isEnabled()); }, [m] { m->CmdUp->setEnabled(false); },
         [] { return QStringLiteral("1"); }},
        Cella(Griglia, m->GrdInj, [] { return ConSegno(ModBlck::MappaCorrezione[0][0]); }),
        Cella(GrigliaObd, m->GrdInj, [] { return ConSegno(ModBlck::MappaObd[0][0]); }),
        Cella(Somma, m->GrdInj,
              [] {
                  return QString::number(static_cast<int8_t>(ModBlck::MappaCorrezione[0][0]) +
                                         static_cast<int8_t>(ModBlck::MappaObd[0][0]));
              }),
        {Parametri, strategia[0], [strategia] { return QString::number(Scelto(strategia)); },
         [strategia] {
             QRadioButton* altro = strategia[size_t(Scelto(strategia) + 1) % strategia.size()];
             const QSignalBlocker b(altro);
             altro->setChecked(true);
         }},
        Cella(Compensazioni, mdi.frmCompensa->GrdTemp),
        {Produzione, produzione, [produzione] { return produzione->Text(); },
         [produzione] { produzione->setPlainText(QStringLiteral("?")); }},
        {Diagnosi, diagnosi, [diagnosi] { return QString::number(diagnosi->checkState()); },
         [diagnosi] {
             const QSignalBlocker b(diagnosi);
             diagnosi->setChecked(!diagnosi->isChecked());
         }},
    };
}

struct Caso {
    int32_t codice;
    int32_t pagina;
    Guasto guasto;
    std::vector<QString> ridisegnate;   // what shows the unit again afterwards (every other view is left as it is)
    int box;                            // failure boxes (text 9)
    bool sommaMappe = false;            // the map page shows both maps summed
    std::vector<const char*> nonFatto = {};   // what each failure box says was not done, after text 9
    // The failure came after a write went out: the unit may hold it, so it is read again before anything is said.
    bool rilettura = false;
};

TEST_F(MainWindowTest, EveryRequestCodeRunsItsActionRefreshAndFailureBox) {
    const std::vector<Caso> casi = {
        // Every read redraws every list of the injector page (also one that shows something else).
        {RicLeggiBlocco3, PaginaGenerale, Guasto::Nessuno, {Iniettori}, 0},
        {RicLeggiBlocco3, PaginaGenerale, Guasto::Primo, {Iniettori}, 0},   // a failed read reports nothing
        {RicLeggiBlocco3, PaginaConfigurazione, Guasto::Nessuno, {Iniettori, Cilindri}, 0},
        {RicCancellaErrori, PaginaErrori, Guasto::Nessuno, {}, 0},
        {RicCancellaErrori, PaginaErrori, Guasto::Primo, {}, 1, false, {"error memory"}},
        {RicScriviBlocco3, PaginaConfigurazione, Guasto::Nessuno, {Cilindri, Sensore, Soglie}, 0},
        {RicScriviBlocco3, PaginaIniettori, Guasto::Nessuno, {Iniettori}, 0},
        {RicScriviBlocco3, PaginaGenerale, Guasto::Nessuno, {}, 0},
        // After a failed write the page is redrawn too, so that it shows what the unit holds.
        {RicScriviBlocco3, PaginaConfigurazione, Guasto::Primo, {Cilindri, Sensore, Soglie}, 1, false,
         {"configuration and injector settings"}},
        {RicScriviMappa, PaginaParametri, Guasto::Nessuno, {Parametri, Tasti}, 0},
        {RicScriviMappa, PaginaMappaFasce, Guasto::Nessuno, {Griglia, Tasti}, 0},
        {RicScriviMappa, PaginaMappaFasce, Guasto::Nessuno, {Somma, Tasti}, 0, true},
        {RicScriviMappa, PaginaMappaLibera, Guasto::Nessuno, {Tasti}, 0, true},   // free grid: not reloaded
        {RicScriviMappa, PaginaMappaFasce, Guasto::Primo, {Griglia, Tasti}, 1, false,
         {"correction map and the petrol-contribution parameters"}},
        {RicCommutazione, PaginaGenerale, Guasto::Primo, {}, 1, false, {"changeover between petrol and gas"}},
        {RicSequenzaBlocco3, PaginaIniettori, Guasto::Nessuno, {Iniettori}, 0},
        {RicSequenzaBlocco3, PaginaIniettori, Guasto::Primo, {Iniettori}, 1, false, {"injector mode"}},
        {RicScriviBlocco6, PaginaConfigurazione, Guasto::Nessuno, {Cilindri}, 0},
        {RicScriviBlocco6, PaginaConfigurazione, Guasto::Primo, {Cilindri}, 0, false, {}, true},
        {RicScriviCompensazioni, PaginaCompensazioni, Guasto::Nessuno, {Compensazioni}, 0},
        {RicScriviCompensazioni, PaginaGenerale, Guasto::Primo, {}, 0, false, {}, true},
        {RicScriviMappaObd, PaginaMappaFasce, Guasto::Nessuno, {GrigliaObd, Tasti}, 0},
        {RicScriviMappaObd, PaginaMappaFasce, Guasto::Primo, {GrigliaObd, Tasti}, 1, false, {"OBD correction map"}},
        {RicScriviBlocco5, PaginaServizio, Guasto::Nessuno, {Produzione}, 0},
        {RicScriviBlocco5, PaginaServizio, Guasto::Primo, {}, 1, false, {"production data"}},
        {RicScriviBlocco2, PaginaLambda, Guasto::Nessuno, {Iniettori, Sonda}, 0},
        {RicScriviBlocco2, PaginaErrori, Guasto::Nessuno, {Iniettori, Diagnosi}, 0},
        {RicScriviBlocco2, PaginaGenerale, Guasto::Primo, {Iniettori}, 1, false, {"operating options"}},
        {RicLeggiFreezeFrame, PaginaErrori, Guasto::Primo, {}, 0},   // never a failure
        {RicAlimentazioneGpl, PaginaConfigurazione, Guasto::Nessuno, {Cilindri}, 0},
        {RicAlimentazioneCng, PaginaConfigurazione, Guasto::Primo, {Cilindri}, 1, false, {"fuel (LPG or CNG)"}},
        {RicScriviEmulazione, PaginaLambda, Guasto::Nessuno, {Sonda}, 0},
        {RicScriviEmulazione, PaginaLambda, Guasto::Primo, {Sonda}, 1, false, {"lambda emulation settings"}},
        {RicScriviBlocco3Emulazione, PaginaLambda, Guasto::Nessuno, {Sonda}, 0},
        // Both steps report, each naming its own part.
        {RicScriviBlocco3Emulazione, PaginaLambda, Guasto::OgniModo2, {Sonda}, 2, false,
         {"lambda probe type", "lambda emulation settings"}},
        {99, PaginaGenerale, Guasto::Nessuno, {}, 1, false, {"operation asked of the control unit"}},   // nobody posts it
    };
    Connetti();
    ModBlck::TramaBlocco5 = fake::unitRequest(EcuScriviBlocco5, ByteString(12, '\x05'));
    const std::vector<Vista> viste = VisteDelleUnita(*mdi);
    for (const Caso& c : casi) {
        SCOPED_TRACE(testing::Message() << "code " << c.codice << " page " << c.pagina << " fault "
                                        << static_cast<int>(c.guasto));
        mdi->frmMatrix->ChkAbilitaAll->setChecked(c.sommaMappe);
        // Every page drawn, as the installer goes through them, then the case's page in view.
        const int32_t pagine[] = {PaginaConfigurazione, PaginaIniettori, PaginaLambda, PaginaParametri,
                                  PaginaCompensazioni, PaginaServizio, PaginaErrori, PaginaMappaFasce, c.pagina};
        for (int32_t pagina : pagine) mdi->SelezioneScheda(pagina);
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
        // Each control shows something else than the unit's value, as after an edit it did not take.
        std::map<QString, QString> prima, cambiata;
        for (const Vista& v : viste) prima[v.nome] = v.mostra();
        for (const Vista& v : viste) v.cambia();
        for (const Vista& v : viste) {
            cambiata[v.nome] = v.mostra();
            ASSERT_NE(cambiata[v.nome].toStdString(), prima[v.nome].toStdString()) << v.nome.toStdString();
        }
        prompts->shown.clear();
        link->clearRecording();
        ModMain::RichiediComando(c.codice);

        Tick();

        auto ridisegnata = [&c](const QString& nome) {
            return std::find(c.ridisegnate.begin(), c.ridisegnate.end(), nome) != c.ridisegnate.end();
        };
        for (const Vista& v : viste) {
            if (ridisegnata(v.nome)) {
                EXPECT_EQ(v.mostra().toStdString(), (v.unita ? v.unita() : prima[v.nome]).toStdString())
                    << v.nome.toStdString() << " shows the unit";
                continue;
            }
            const bool altraVistaRidisegnata = std::any_of(viste.begin(), viste.end(), [&](const Vista& w) {
                return w.controllo == v.controllo && ridisegnata(w.nome);
            });
            if (!altraVistaRidisegnata) {
                EXPECT_EQ(v.mostra().toStdString(), cambiata[v.nome].toStdString())
                    << v.nome.toStdString() << " is left as it was";
            }
        }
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
        if (c.rilettura) {
            EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1) << "the unit is read again";
        }
        ModMain::FlagCollegamentoPerso = 0;
        CutWrites::Giudica(false);   // what the case left to say is said and forgotten before the next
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
