// Writes cut by the communication process dying, against slow units served by ecusim (so that they outlive
// PrjCom, as real ones on their cable do): what the program says afterwards is what the unit holds, read again,
// never what the cut suggests; and a write cut on one unit goes on into no other unit plugged in meanwhile, nor
// into one whose production data are blank. Judged from the units' own reports.
#include "comm/FileNotices.h"
#include "link/LinkSteps.h"
#include "pages/config/FrmConfig.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/service/FrmFirmware.h"
#include "startup/WriteNotices.h"
#include "support/LiveUnit.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <functional>

namespace {

using live::LiveUnit;
using Rapporto = std::map<QByteArray, QByteArray>;

constexpr uint8_t EcuLeggiBlocco8 = 0x37;   // block 8's read, as the message definitions have it
const QStringList AltraAuto = {QStringLiteral("production=77:5:12:10"), QStringLiteral("delayms=60")};

bool Fermo() {
    return ModMain::RichiestaPendente == RicNessuna && ModMain::StatoComunicazione == StatoConnesso &&
           ModMain::FlagCollegamentoPerso == 0;
}

// Element `i` of block `b` as a unit's report gives it.
int32_t Valore(const Rapporto& r, int b, int i) { return r.at("b" + QByteArray::number(b)).split(',').value(i).toInt(); }

// What a unit holds that a write can change: every writable block, both maps and the map parameters.
std::string Scrivibili(const Rapporto& r) {
    QByteArray v;
    for (const char* k : {"b2", "b3", "b5", "b6", "b7", "b8", "b9", "b11", "map", "obd", "params"}) v += k + ("=" + r.at(k)) + ' ';
    return v.toStdString();
}

// A step of ten on a point of the gas-temperature table, posted as the page posts it; the value it writes.
int32_t PassoDellaTabella() {
    Blocco b = ModBlck::Blocchi[BloccoCompensazioneGas];
    b.Val[5] += 10;
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, b);
    ModBlck::TramaBlocco8 = ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco8, dati);
    ModBlck::SelezioneCompensazione = CompTempGas;
    ModMain::RichiediComando(RicScriviCompensazioni);
    return b.Val[5];
}

class WriteCut : public ::testing::Test {
protected:
    void SetUp() override {
        unit.serveFromEcusim(0, OpzioniPrimaUnita());
        unit.start();
        ASSERT_TRUE(unit.waitConnected(60));
        ASSERT_TRUE(unit.waitFor(Fermo, 30));
        unit.prompts->shown.clear();
    }
    void TearDown() override { ModPipe::OsservatoreRichieste = nullptr; }

    // The options of the unit the program connects to first: a slow unit with the production data of its own.
    virtual QStringList OpzioniPrimaUnita() const { return {QStringLiteral("delayms=60")}; }

    // Kills PrjCom as the first frame carrying `comando` goes out from now on, after `prima` (plugging another
    // car's unit into the port, say); the frames from then on are recorded as every test records them.
    void UccidiAl(uint8_t comando, std::function<void()> prima = {}) {
        ModPipe::OsservatoreRichieste = [this, comando, prima](const ByteString& f) {
            unit.requests.push_back(f);
            if (ucciso < 0 && f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == comando) {
                ucciso = int(unit.requests.size()) - 1;
                if (prima) prima();
                LiveUnit::killPrjCom();
            }
        };
    }
    // Connected again after the kill, nothing waiting, and what the cut left said.
    bool Detto() const {
        return ucciso >= 0 && Fermo() && !unit.prompts->shown.empty() && unit.unitFrames(EcuLeggiBlocco1, size_t(ucciso)) > 0;
    }
    std::string Boxes() const {
        std::string testi;
        for (const prompt::Box& b : unit.prompts->shown) testi += "[" + b.text.toStdString() + "]\n";
        return testi;
    }
    // The configuration file `file` (the default one, copied) opened on the service page, PrjCom killed as its third
    // map chunk goes out, the unit served second plugged into the port meanwhile; returns once connected again with
    // the cut said.
    void FileTagliatoAllaTerzaMappa(const QString& file) {
        ASSERT_TRUE(QFile::copy(unit.path("lng/selvo.xar"), file));
        dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
        ModPipe::OsservatoreRichieste = [this, mappe = 0](const ByteString& f) mutable {
            unit.requests.push_back(f);
            const bool mappa = f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == EcuScriviMappa;
            if (ucciso < 0 && mappa && ++mappe == 3) {
                ucciso = int(unit.requests.size()) - 1;
                unit.plugIn(1);
                LiveUnit::killPrjCom();
            }
        };
        unit.mdi->frmFirmware->CmdApriTutto_Click();
        dialogs::setChooser(nullptr);
        ASSERT_TRUE(unit.waitFor([&] { return Detto(); }, 300)) << Boxes();
    }
    LiveUnit unit{live::Clock::Virtual};
    int ucciso = -1;   // the request frame at which PrjCom was killed
};

// A change of a compensation table whose write PrjCom's death cuts: as the write goes out (the unit never gets
// it) or as its read-back goes out (the unit has taken it). Once connected again, one notice says what the unit
// holds, and the program writes nothing more of the change by itself.
TEST_F(WriteCut, AChangeCutIsSaidByWhatTheUnitHoldsOnceReadAgain) {
    struct Caso {
        const char* nome;
        uint8_t comando;
        bool tenuta;
    };
    const Caso casi[] = {
        {"PrjCom killed as the write goes out", EcuScriviBlocco8, false},
        {"PrjCom killed as the read-back goes out", EcuLeggiBlocco8, true},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.prompts->shown.clear();
        ucciso = -1;
        const int32_t prima = Valore(unit.unitReport(), BloccoCompensazioneGas, 5);
        UccidiAl(c.comando);
        const int32_t voluto = PassoDellaTabella();
        ASSERT_TRUE(unit.waitFor([&] { return Detto(); }, 120)) << Boxes();

        EXPECT_EQ(Valore(unit.unitReport(), BloccoCompensazioneGas, 5), c.tenuta ? voluto : prima);
        EXPECT_EQ(ModBlck::Blocchi[BloccoCompensazioneGas].Val[5], c.tenuta ? voluto : prima) << "the table, read again";
        EXPECT_EQ(unit.unitFrames(EcuScriviBlocco8, size_t(ucciso) + 1), 0u) << "written again by itself";
        ASSERT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
        const prompt::Box& detto = unit.prompts->shown[0];
        EXPECT_EQ(detto.key, ModPipe::ChiaveAvvisoRiavvio());
        EXPECT_TRUE(detto.text.startsWith(ModPipe::TestoRiavvio())) << detto.text.toStdString();
        EXPECT_TRUE(detto.text.contains(QStringLiteral("the compensation tables"))) << detto.text.toStdString();
        const QString nonMemorizzata = WriteNotices::Message(WriteNotices::Text::CompensationNotStored);
        EXPECT_EQ(detto.text.contains(QStringLiteral("holds this change: it was stored")), c.tenuta) << detto.text.toStdString();
        EXPECT_EQ(detto.text.contains(nonMemorizzata), !c.tenuta) << detto.text.toStdString();
    }
}

// What the installer asked for was dropped at the reconnection that PrjCom's death brought, since it was asked of the
// unit as it was: a tap queued behind the table's write PrjCom died in, a save or a configuration file to write posted
// as PrjCom died in a poll. None of it is done after the reconnection, and the notice says so by its name, a file by
// the file's.
TEST_F(WriteCut, WhatWasAskedAsTheLinkWentIsNotDoneButSaid) {
    constexpr uint8_t EcuLeggiBlocco1 = 0x0C;   // the poll's read of the live block
    const QString salvato = unit.path("Kest/ConfigLPG/salvato.var");
    const QString daScrivere = unit.path("Kest/ConfigLPG/cliente.var");
    ASSERT_TRUE(QFile::copy(unit.path("lng/selvo.xar"), daScrivere));
    struct Caso {
        const char* nome;
        uint8_t allaTrama;   // the frame PrjCom dies at
        std::function<bool()> chiedi;
        QString detto;
    };
    const Caso casi[] = {
        {"a tap behind the table's write", EcuScriviBlocco8,
         [] { return ModMain::PostEdit(RicScriviCompensazioni, [] { ModBlck::SelezioneCompensazione = CompTempGas; }, {}); },
         QStringLiteral("Not written, because the link was cut before they could be sent: the compensation tables")},
        {"a save", EcuLeggiBlocco1,
         [&] { return ModMain::PostChange(RicSalvaFile, [&] { ModMain::FileDaSalvare = salvato; }, {}); },
         QStringLiteral("The configuration was not saved to \"%1\"").arg(QDir::toNativeSeparators(salvato))},
        {"a file to write", EcuLeggiBlocco1,
         [&] { return ModMain::PostChange(RicCaricaFile, [&] { ModMain::FileDaCaricare = daScrivere; }, {}); },
         QStringLiteral("\"%1\" was not written to the control unit").arg(QDir::toNativeSeparators(daScrivere))},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        unit.prompts->shown.clear();
        ucciso = -1;
        const Rapporto prima = unit.unitReport();
        bool chiesto = false;
        UccidiAl(c.allaTrama, [&] { chiesto = c.chiedi(); });
        if (c.allaTrama == EcuScriviBlocco8) PassoDellaTabella();
        ASSERT_TRUE(unit.waitFor([&] { return Detto(); }, 120)) << Boxes();
        ASSERT_TRUE(chiesto);

        EXPECT_EQ(Scrivibili(unit.unitReport()), Scrivibili(prima)) << "done after the reconnection";
        EXPECT_FALSE(QFile::exists(salvato)) << "saved after the reconnection";
        // One notice, brought up to date: the stop, then what it left not done.
        for (const prompt::Box& b : unit.prompts->shown) EXPECT_EQ(b.key, ModPipe::ChiaveAvvisoRiavvio()) << Boxes();
        EXPECT_TRUE(unit.prompts->shown.back().text.contains(c.detto)) << Boxes();
    }
}

// The notice of a change cut by PrjCom's death says what the unit holds; PrjCom dies again while the program polls,
// the notice still open. The notice then says that it stopped twice, and still what the unit holds of the change:
// nothing said later takes an outcome away that the installer has not closed.
TEST_F(WriteCut, WhatTheUnitHoldsStaysSaidWhenTheCommunicationProgramStopsAgain) {
    ui::installNoticePresenter();
    const auto avviso = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* mb = qobject_cast<QMessageBox*>(w); mb && mb->isVisible() && !mb->isModal()) return mb->text();
        return QString();
    };
    UccidiAl(EcuScriviBlocco8);
    PassoDellaTabella();
    const QString nonMemorizzata = WriteNotices::Message(WriteNotices::Text::CompensationNotStored);
    ASSERT_TRUE(unit.waitFor([&] { return ucciso >= 0 && Fermo() && avviso().contains(nonMemorizzata); }, 120)) << avviso().toStdString();
    const QString esito = avviso().section(QStringLiteral("\n\n"), 1);
    ASSERT_FALSE(esito.isEmpty()) << avviso().toStdString();

    LiveUnit::killPrjCom();
    ASSERT_TRUE(unit.waitFor([&] { return Fermo() && avviso().contains(QStringLiteral("stopped 2 times")); }, 120))
        << avviso().toStdString();
    EXPECT_TRUE(avviso().contains(esito)) << avviso().toStdString();
    prompt::setNotifier(nullptr);
}

// Another car's unit plugged into the port as PrjCom dies while a change is written to the first: the second
// unit gets nothing of it, and the notice names the unit that answered, and the one the change was meant for.
TEST_F(WriteCut, AnotherUnitFoundAfterACutChangeGetsNothingOfIt) {
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, AltraAuto));
    unit.plugIn(0);
    const Rapporto altra = unit.unitReport(1);
    const IdentitaCentralina prima = IdentitaDaTabella();
    UccidiAl(EcuScriviBlocco8, [this] { unit.plugIn(1); });
    PassoDellaTabella();
    ASSERT_TRUE(unit.waitFor([&] { return Detto(); }, 120)) << Boxes();

    EXPECT_EQ(Scrivibili(unit.unitReport(1)), Scrivibili(altra)) << "the other unit was written";
    EXPECT_EQ(ModBlck::Blocchi[BloccoProduzione].Val[0], 77) << "the pages show the unit connected now";
    ASSERT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
    const QString detto = unit.prompts->shown[0].text;
    EXPECT_TRUE(detto.contains(QStringLiteral("Another control unit answered"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(IdentitaDaTabella().Descrizione())) << detto.toStdString();
    EXPECT_TRUE(detto.contains(prima.Descrizione())) << detto.toStdString();
    EXPECT_FALSE(detto.contains(QStringLiteral("not stored"))) << detto.toStdString();
}

// A configuration file whose write PrjCom's death cuts at the third map chunk, another car's unit plugged into
// the port meanwhile: the write does not go on into it (the process started again finds another unit on the
// port), nothing of the file is offered to it, and the notice says which unit answered and what the first one
// confirmed of the file, which it holds.
TEST_F(WriteCut, AConfigurationFileCutOnOneUnitGoesOnIntoNoOther) {
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, AltraAuto));
    unit.plugIn(0);
    const Rapporto altra = unit.unitReport(1);
    const Rapporto propria = unit.unitReport(0);
    ASSERT_NO_FATAL_FAILURE(FileTagliatoAllaTerzaMappa(unit.path("Kest/ConfigLPG/cliente.var")));

    EXPECT_EQ(Scrivibili(unit.unitReport(1)), Scrivibili(altra)) << "the other unit was written";
    const Rapporto primaUnita = unit.unitReport(0);
    EXPECT_NE(primaUnita.at("b3"), propria.at("b3")) << "the first unit took the sections before the cut";
    EXPECT_EQ(primaUnita.at("obd"), propria.at("obd")) << "and none after it";
    for (const prompt::Box& b : unit.prompts->shown) EXPECT_NE(b.buttons, prompt::Buttons::YesNo) << "offered: " << Boxes();
    ASSERT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
    const QString detto = unit.prompts->shown[0].text;
    EXPECT_TRUE(detto.startsWith(ModPipe::TestoRiavvio())) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("Another control unit answered"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("serial number 77 of batch 5"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("serial number 1234 of batch 42"))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("it confirmed: Operating options, Configuration, Map parameters, Correction map (parts 1, 2 of 5)")))
        << detto.toStdString();
    EXPECT_FALSE(unit.mdi->LoadedFile.contains(QStringLiteral("cliente.var")));
}

// The sequence that moves injectors between states reads, writes and polls block 3 for a while, and goes on through a
// restarted PrjCom. PrjCom dies as it writes block 3, another car's unit plugged in meanwhile: the sequence goes on
// into no unit but the one it began on, so the other unit gets nothing of it, and the notice names the unit that
// answered and the one the change was meant for. Chosen on the injector page, and as the number of cylinders.
TEST_F(WriteCut, ABlockThreeSequenceCutOnOneUnitGoesOnIntoNoOther) {
    struct Caso {
        const char* nome;
        int32_t pagina;
        std::function<QComboBox*(MDIFrm&)> lista;
        const char* voce;      // the item the installer picks
        QByteArray comeSta;    // the first unit's state for it, on its control surface
    };
    const Caso casi[] = {
        {"injector 2 switched off", PaginaIniettori, [](MDIFrm& m) { return m.frmInjSet->CmbSelect[1]; }, "Off", {}},
        {"six cylinders, the key off", PaginaConfigurazione, [](MDIFrm& m) { return m.frmConfig->CmbNumCilindri; }, "6",
         "key=off"},
    };
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, AltraAuto));
    unit.plugIn(0);
    const Rapporto altra = unit.unitReport(1);
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        // Connected to the first unit again.
        ModPipe::OsservatoreRichieste = [this](const ByteString& f) { unit.requests.push_back(f); };
        unit.plugIn(0);
        ModMain::FlagCollegamentoPerso = 1;
        ASSERT_TRUE(unit.waitFor([] { return Fermo() && ModBlck::Blocchi[BloccoProduzione].Val[0] == 1234; }, 120));
        if (!c.comeSta.isEmpty()) unit.control(c.comeSta);
        unit.mdi->SelezioneScheda(c.pagina);
        // The page has read the unit as it is now.
        const size_t letture = unit.requests.size();
        ASSERT_TRUE(unit.waitFor([&] { return Fermo() && unit.unitFrames(EcuLeggiBlocco1, letture) >= 2; }, 60));
        unit.prompts->shown.clear();
        ucciso = -1;
        UccidiAl(EcuScriviBlocco3, [this] { unit.plugIn(1); });
        QComboBox* lista = c.lista(*unit.mdi);
        const int voce = lista->findText(QString::fromLatin1(c.voce));
        ASSERT_GE(voce, 0) << c.voce;
        lista->setCurrentIndex(voce);
        emit lista->activated(voce);
        ASSERT_TRUE(unit.waitFor([&] { return Detto(); }, 120)) << Boxes();

        EXPECT_EQ(Scrivibili(unit.unitReport(1)), Scrivibili(altra)) << "the other unit was written";
        ASSERT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
        const QString detto = unit.prompts->shown[0].text;
        EXPECT_TRUE(detto.contains(QStringLiteral("Another control unit answered"))) << detto.toStdString();
        EXPECT_TRUE(detto.contains(QStringLiteral("serial number 77 of batch 5"))) << detto.toStdString();
        EXPECT_TRUE(detto.contains(QStringLiteral("serial number 1234 of batch 42"))) << detto.toStdString();
    }
}

// Production data all zero are what every unit never given its own answers, so they name no unit. A configuration
// file whose write PrjCom's death cuts goes on into no unit with blank production data plugged in meanwhile, whether
// the first unit's are blank too or its own, and the notice never takes that unit for the first one.
struct PrimaUnita {
    const char* nome;
    const char* produzione;   // the first unit's production data
    const char* detto;        // what the notice says of the unit found
};
void PrintTo(const PrimaUnita& p, std::ostream* os) { *os << p.nome; }

class WriteCutOnBlankData : public WriteCut, public ::testing::WithParamInterface<PrimaUnita> {
protected:
    QStringList OpzioniPrimaUnita() const override {
        return {QString::fromLatin1(GetParam().produzione), QStringLiteral("delayms=60")};
    }
};

TEST_P(WriteCutOnBlankData, AFileCutGoesOnIntoNoUnitWithBlankProductionData) {
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, {QStringLiteral("production=0:0:0:0"), QStringLiteral("delayms=60")}));
    unit.plugIn(0);
    const Rapporto bianca = unit.unitReport(1);
    ASSERT_NO_FATAL_FAILURE(FileTagliatoAllaTerzaMappa(unit.path("Kest/ConfigLPG/cliente.var")));

    EXPECT_EQ(Scrivibili(unit.unitReport(1)), Scrivibili(bianca)) << "the unit plugged in meanwhile was written";
    for (const prompt::Box& b : unit.prompts->shown) EXPECT_NE(b.buttons, prompt::Buttons::YesNo) << "offered: " << Boxes();
    ASSERT_EQ(unit.prompts->shown.size(), 1u) << Boxes();
    const QString detto = unit.prompts->shown[0].text;
    EXPECT_TRUE(detto.contains(QString::fromLatin1(GetParam().detto))) << detto.toStdString();
    EXPECT_TRUE(detto.contains(QStringLiteral("no production data"))) << "the unit found, named\n" << detto.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Produzione, WriteCutOnBlankData,
    ::testing::Values(PrimaUnita{"TheFirstUnitsBlankToo", "production=0:0:0:0", "cannot be told apart"},
                      PrimaUnita{"TheFirstUnitsOwn", "production=1234:42:3:9", "Another control unit answered"}),
    [](const ::testing::TestParamInfo<PrimaUnita>& i) { return std::string(i.param.nome); });

}  // namespace

namespace {

// The notices over the main window, in English and Italian, at 1024 x 768 and 1920 x 1080: a change cut as its
// write goes out, and a configuration file cut on one unit with another car's unit found after. Run by hand,
// under a display server as the program runs:
//   CUT_WRITE_SHOTS_DIR=/tmp/shots QT_QPA_PLATFORM=xcb xvfb-run -a -s "-screen 0 1920x1200x24"
//       build/tests/asan_tests --gtest_filter='*WriteCutShots*'
TEST(WriteCutShots, TheNoticesOverTheMainWindow) {
    const QString dir = qEnvironmentVariable("CUT_WRITE_SHOTS_DIR");
    if (dir.isEmpty()) GTEST_SKIP() << "set CUT_WRITE_SHOTS_DIR to take the pictures";
    QDir().mkpath(dir);
    for (int lingua : {0, 1}) {
        for (const QSize finestra : {QSize(1024, 740), QSize(1920, 1050)}) {
            for (const char* caso : {"change", "file-other-unit"}) {
                LiveUnit unit(live::Clock::Virtual);
                ASSERT_NO_FATAL_FAILURE(live::ConnectedInLanguage(unit, lingua, finestra));
                ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim(0, AltraAuto));
                unit.plugIn(0);
                ui::installNoticePresenter();
                bool ucciso = false;
                const bool file = QByteArray(caso) == "file-other-unit";
                const QString percorso = unit.path("Kest/ConfigLPG/cliente.var");
                if (file) {
                    ASSERT_TRUE(QFile::copy(unit.path("lng/selvo.xar"), percorso));
                    dialogs::setChooser([&](const dialogs::FileRequest&) { return percorso; });
                }
                ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
                    const uint8_t comando = file ? EcuScriviMappa : EcuScriviBlocco8;
                    if (!ucciso && f.size() > 11 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == comando) {
                        ucciso = true;
                        if (file) unit.plugIn(1);
                        LiveUnit::killPrjCom();
                    }
                };
                unit.mdi->SelezioneScheda(file ? PaginaServizio : PaginaCompensazioni);
                if (file) {
                    unit.mdi->frmFirmware->CmdApriTutto_Click();
                } else {
                    PassoDellaTabella();
                }
                ASSERT_TRUE(unit.waitFor([&] { return ucciso && Fermo() && ui::noticeOpen(ModPipe::ChiaveAvvisoRiavvio()); }, 300));
                for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
                const QString foto = QStringLiteral("%1/notice-cut-%2-%3x%4-%5.png")
                                         .arg(dir, QString::fromLatin1(caso))
                                         .arg(finestra.width())
                                         .arg(finestra.height())
                                         .arg(lingua ? "it" : "en");
                QScreen* schermo = QGuiApplication::primaryScreen();
                ASSERT_TRUE(schermo && schermo->grabWindow(0).save(foto)) << foto.toStdString();
                ui::closeNotice(ModPipe::ChiaveAvvisoRiavvio());
                ModPipe::OsservatoreRichieste = nullptr;
                dialogs::setChooser(nullptr);
                prompt::setNotifier(nullptr);
            }
        }
    }
}

}  // namespace
