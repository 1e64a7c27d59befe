// Whole calibration runs of the program against the real communication process and the simulated car,
// on one virtual clock, with the scripted operator: a run that succeeds, cancelled in each phase (also
// within a long pause), the key, the engine and the fuel changing under it, the unit falling silent,
// a correction that never settles, files that cannot be used, a map that cannot be rescaled, the
// communication process killed in each phase (also with another car's unit plugged in meanwhile), the window
// closed during a run.
#include "comm/FrmSchermate.h"
#include "pages/dashboard/DashboardLogic.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/autotuning/ModTaratura.h"
#include "pages/autotuning/OperatoreTaratura.h"
#include "pages/autotuning/TaraturaLogic.h"
#include "pages/autotuning/TaraturaSospesa.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/logger/FrmLogger.h"
#include "pages/maps/FrmMatrix.h"
#include "support/Clicks.h"
#include "support/LiveUnit.h"
#include "ui/FlexGrid.h"
#include "ui/TwoRowTabStrip.h"
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <optional>
#include <memory>

namespace {

using namespace ModTaratura;

using fake::Clic;

QByteArray FileDati(const char* nome) {
    QFile f(QStringLiteral(TEST_SOURCE_DIR "/pages/autotuning/data/") + QLatin1String(nome));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return f.readAll();
}

// The fast file with shorter settling and fewer samples still: for the runs whose point is what happens
// to the unit when something fails, every exchange with a unit on a pseudo-terminal costing real time.
QByteArray ParametriBrevi() {
    return FileDati("ParaTun_fast.txt") +
           "Attesa minimo ms=100\r\nNum Campioni minimo=1\r\nAttesa massimo ms=100\r\nNum Campioni massimo=1\r\n"
           "Prima attesa ms=0\r\nAttesa corr inj ms=600\r\nNum Campioni corr inj=1\r\nFreq Campioni corr inj ms=50\r\n"
           "Attesa ritorno minimo ms=600\r\nAttesa corr minimo ms=600\r\nNum Campioni corr minimo=1\r\n"
           "Freq Campioni corr minimo ms=50\r\n";
}

QString Proprio(int n) { return Lingue.VoceSezione(QStringLiteral("[Msg_Taratura]"), n); }

// One request as a short text: "0D" for a unit frame's command, "M02" for a link-mode command.
QString Testo(const ByteString& r) {
    if (r.size() > 11 && static_cast<uint8_t>(r[2]) == LineaTrama)
        return QStringLiteral("%1").arg(static_cast<uint8_t>(r[11]), 2, 16, QLatin1Char('0')).toUpper();
    if (r.size() > 8 && static_cast<uint8_t>(r[2]) == LineaImpostaModo)
        return QStringLiteral("M%1").arg(static_cast<uint8_t>(r[8]), 2, 16, QLatin1Char('0'));
    return QStringLiteral("L%1").arg(static_cast<uint8_t>(r[2]));
}

class TaraturaEndToEnd : public ::testing::Test {
protected:
    // A fresh program, communication process and car; the run's parameters from `paraTun` (none: no file).
    // Every exchange takes the unit a few milliseconds, as on a real line, so that time moves on
    // while a phase polls without pausing. `daEcusim`: the car is served from a process of its own,
    // which outlives the communication process and the program, and says what the unit holds.
    void Avvia(const QByteArray& paraTun = FileDati("ParaTun_fast.txt"), const QByteArray& opzioni = "reducer=70,seed=5,delayms=5",
               bool daEcusim = false) {
        allaRichiesta = nullptr;
        op.reset();
        unit.reset();   // the last program goes first: it takes the scripted boxes away with it
        unit = std::make_unique<live::LiveUnit>(live::Clock::Virtual);
        if (!paraTun.isNull()) unit->write("lng/ParaTun.txt", paraTun);
        fasi.clear();
        ModPipe::OsservatoreRichieste = [this](const ByteString& frame) {
            unit->requests.push_back(frame);
            fasi.push_back(ModMain::StatoComunicazione == StatoTaratura ? FaseTaratura : -1);
            if (allaRichiesta) allaRichiesta(frame);
        };
        if (daEcusim) unit->serveFromEcusim(0, QString::fromLatin1(opzioni).split(QLatin1Char(',')));
        else unit->mapPorts(0, opzioni);
        unit->start();
        ASSERT_TRUE(unit->waitConnected());
        // The installer picks the autotuning tab.
        TwoRowTabStrip* tab = unit->mdi->frmSchermate->SSTab1;
        Clic(tab, tab->tabRect(PaginaTaratura).center());
        ASSERT_EQ(ModMain::PaginaAttiva, PaginaTaratura);
        pagina = unit->mdi->frmAutotuning;
        op = std::make_unique<OperatoreTaratura>(unit->path("control.txt"), pagina);
        if (daEcusim) op->Scrivi = [this](const QString& riga) { unit->control(riga.toLocal8Bit()); };
        op->Premi = [this](QPushButton* b) {
            if (b == pagina->CmdCalCancel) messaggioAllaChiusura = pagina->LblCalMsg->text();
            Clic(b);
        };
        op->Avvia();
        messaggioAllaChiusura.clear();
    }

    // Presses Start and runs the program until the run is over.
    int32_t Esegui(double secondi = 1800) {
        inizio = unit->requests.size();
        bool iniziata = false;
        auto osserva = unit->every(20, [&] { iniziata = iniziata || ModMain::StatoComunicazione == StatoTaratura; });
        Clic(pagina->CmdCalStart);
        EXPECT_TRUE(unit->waitFor([&] { return iniziata && ModMain::StatoComunicazione == StatoConnesso; }, secondi));
        fine = unit->requests.size();
        return EsitoTaratura;
    }

    // The requests the run wrote while in phase `fase` (all of the run: -1).
    QStringList Richieste(int fase = -1) const {
        QStringList out;
        for (size_t i = inizio; i < fine; ++i)
            if (fase < 0 || fasi[i] == fase) out << Testo(unit->requests[i]);
        return out;
    }
    // The unit frame of the `n`th request of the run carrying `comando` (from the end when n < 0).
    ByteString Trama(uint8_t comando, int n) const {
        std::vector<ByteString> trovate;
        for (size_t i = inizio; i < fine; ++i) {
            const ByteString& r = unit->requests[i];
            if (r.size() > 11 && static_cast<uint8_t>(r[2]) == LineaTrama && static_cast<uint8_t>(r[11]) == comando)
                trovate.push_back(r.substr(8));
        }
        const int k = n < 0 ? static_cast<int>(trovate.size()) + n : n;
        return k >= 0 && k < static_cast<int>(trovate.size()) ? trovate[static_cast<size_t>(k)] : ByteString();
    }
    // The installer's edit on the map page before the run (band 4 one step up), then back to the
    // autotuning page: Undo is on.
    void ModificaMappa() {
        TwoRowTabStrip* tab = unit->mdi->frmSchermate->SSTab1;
        Clic(tab, tab->tabRect(PaginaMappaFasce).center());
        FrmMatrix* mappa = unit->mdi->frmMatrix;
        Clic(mappa->GrdInj, mappa->GrdInj->cellRect(22, 5).center());
        Clic(mappa->CmdUp);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        ASSERT_TRUE(mappa->CmdUndo->isEnabled());
        Clic(tab, tab->tabRect(PaginaTaratura).center());
        ASSERT_EQ(ModMain::PaginaAttiva, PaginaTaratura);
    }
    // The blocks and maps read afresh from the unit.
    void Ricollega() {
        ModMain::FlagCollegamentoPerso = 1;
        ASSERT_TRUE(unit->waitFor([] { return ModMain::FlagCollegamentoPerso == 0; }, 10));
        ASSERT_TRUE(unit->waitConnected());
    }
    QStringList Traccia() const {
        QFile f(ModMain::PathSatoTun);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly));
        QStringList righe = QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"));
        if (!righe.isEmpty() && righe.last().isEmpty()) righe.removeLast();
        return righe;
    }
    // The restore: petrol (and the live block the unit then gives), blocks 3 and 2 as phase 2 found them
    // and read back, the OBD map phase 2 cleared (written whole and read back).
    static QStringList FrameDelRipristino() {
        return QStringList{"0D", "10", "0D", "0C", "11", "10", "0E", "0D", "M02", "17", "17", "17", "17", "17",
                           "16", "16", "16", "16", "16", "M02"};
    }
    // The run ended with the restore (with a silent unit the OBD map's writer stops at its first chunk).
    bool RipristinoEseguito(bool unitaRisponde = true) const {
        const QStringList tutte = Richieste();
        const QStringList coda = (unitaRisponde ? FrameDelRipristino()
                                                : QStringList{"0D", "10", "0D", "11", "10", "0E", "0D", "M02", "17", "M02"}) +
                                 QStringList{"M00"};
        return tutte.size() >= coda.size() && tutte.mid(tutte.size() - coda.size()) == coda;
    }

    // The file a run of the unit connected keeps its settings in.
    static QString FileSalvataggio() { return TaraturaSospesa::Path(IdentitaDaTabella()); }

    std::unique_ptr<live::LiveUnit> unit;
    std::unique_ptr<OperatoreTaratura> op;
    FrmAutotuning* pagina = nullptr;
    std::vector<int> fasi;   // the run's phase at each request (-1 outside a run)
    std::function<void(const ByteString&)> allaRichiesta;   // told each request as it is written
    size_t inizio = 0, fine = 0;
    QString messaggioAllaChiusura;   // the page's message when the operator pressed Cancel
};

TEST_F(TaraturaEndToEnd, AFullRunCalibratesRescalesTheMapAndPutsEveryCylinderBackOnGas) {
    Avvia();
    // An OBD map with corrections in its first and last chunks, for phase 2 to clear.
    ModBlck::MappaObd[3][0] = 4;
    ModBlck::MappaObd[22][23] = static_cast<uint8_t>(-2);
    ModBlck::MappaObdUndo = Mappa{};
    ModMain::RichiediComando(RicScriviMappaObd);
    ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
    ASSERT_NO_FATAL_FAILURE(ModificaMappa());
    const Mappa mappaPrima = ModBlck::MappaCorrezione;
    const std::vector<int32_t> blocco3Prima = ModBlck::Blocchi[BloccoConfigurazione].Val;

    // What the result view shows when the operator confirms it.
    int32_t slider = -1;
    bool risultatoVisto = false;
    QString messaggioRisultato;
    op->Premi = [&](QPushButton* b) {
        if (b == pagina->CmdCalOk) {
            slider = pagina->SliIndicator->value();
            risultatoVisto = pagina->FrmINJMeas->isVisible() && !pagina->FrmStatoTara->isVisible() &&
                             pagina->TmrLampeggio->isActive();
            messaggioRisultato = pagina->LblCalMsg->text();
        }
        Clic(b);
    };
    ASSERT_EQ(Esegui(), TaraturaOk);

    // The map page in band mode shows the result; the autotuning page is ready for another run.
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaMappaFasce);
    EXPECT_EQ(unit->mdi->frmSchermate->SSTab1->Tab(), PaginaMappaFasce);
    EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + pagina->Str_InizioTaratura);
    EXPECT_TRUE(pagina->CmdCalStart->isEnabled());
    EXPECT_FALSE(pagina->CmdCalCancel->isEnabled());
    EXPECT_TRUE(unit->mdi->frmSchermate->isEnabled());
    EXPECT_TRUE(unit->prompts->shown.empty());

    // Phase 2: copies of blocks 2 and 3, the OBD chunks that held a correction, the injector type, the
    // unit under the program's control.
    EXPECT_EQ(Richieste(2), (QStringList{"M02", "0D", "0E", "M02", "17", "17", "16", "16", "M02", "11", "0E", "0D", "10", "0D"}));
    // Phase 5 starts with cylinder 1 alone selected for gas.
    ASSERT_GE(Richieste(5).size(), 3);
    EXPECT_EQ(Richieste(5).mid(0, 3), (QStringList{"0E", "11", "0E"}));
    // Phase 6 ends out of calibration mode, with every map chunk and the parameters written and read back.
    const QStringList fase6 = Richieste(6);
    const QStringList coda = {"0D", "10", "0D", "M02", "13", "13", "13", "13", "13", "32",
                              "12", "12", "12", "12", "12", "31", "M02", "M00"};
    ASSERT_GE(fase6.size(), coda.size());
    EXPECT_EQ(fase6.mid(fase6.size() - coda.size()), coda);

    // The result view showed the idle gas time in the correct band of the chosen type.
    EXPECT_TRUE(risultatoVisto);
    const TipoIniettore& tipo = TipoIniettoreCorrente();
    EXPECT_GT(slider, tipo.LimiteTaratura2);
    EXPECT_LT(slider, tipo.LimiteTaratura1);
    // The factory unit has adaptivity on: the result's last line says the run left it off.
    const QStringList righeRisultato = messaggioRisultato.split(QLatin1Char('\n'));
    ASSERT_EQ(righeRisultato.size(), 5) << messaggioRisultato.toStdString();
    EXPECT_EQ(righeRisultato.mid(0, 4), (QStringList{QString(), QString(), Lingue.Voce(75), Lingue.Voce(76)}));
    EXPECT_TRUE(righeRisultato[4].startsWith(QStringLiteral("Adaptivity was switched off"))) << righeRisultato[4].toStdString();

    // The rescale: the idle cell becomes the final correction, the map keeps its shape around it; the
    // injectors being off the factory map, it really changed.
    EXPECT_NE(CorrezioneFinaleMinimo, CorrezioneMappaMinimo);
    Mappa atteso = mappaPrima;
    taratura::RiscalaMappa(atteso, taratura::FattoreScala(CorrezioneMappaMinimo, CorrezioneFinaleMinimo));
    EXPECT_EQ(ModBlck::MappaCorrezione, atteso);
    EXPECT_EQ(taratura::Cella(ModBlck::MappaCorrezione, RigaMappaMinimo, ColonnaMappaMinimo), CorrezioneFinaleMinimo);
    EXPECT_EQ(ModBlck::ParametriMappa[0], 8);
    EXPECT_EQ(ModBlck::ParametriMappa[1], 21);
    // The run's map is no edit of the installer's: Undo is off, and a click on it writes nothing (the
    // unit read afresh below still holds the rescaled map).
    FrmMatrix* mappa = unit->mdi->frmMatrix;
    EXPECT_FALSE(mappa->CmdUndo->isEnabled());
    EXPECT_EQ(ModBlck::MappaCorrezioneUndo, atteso);
    Clic(mappa->CmdUndo);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    // Read afresh, the unit holds that map, an OBD map cleared, the calibration mode left, the
    // chosen type, and every cylinder on gas (mode 4, "Gas" on the injector page).
    const int32_t correzione = ModBlck::Blocchi[BloccoStato].Val[6];
    Ricollega();
    EXPECT_EQ(ModBlck::MappaCorrezione, atteso);
    EXPECT_EQ(ModBlck::MappaObd, Mappa{});
    const auto& b2 = ModBlck::Blocchi[BloccoStato].Val;
    const auto& b3 = ModBlck::Blocchi[BloccoConfigurazione].Val;
    EXPECT_EQ(b2[0], 3);
    EXPECT_EQ(b2[2] & 0x03, 0);
    EXPECT_EQ(b2[2] & 0x08, 0) << "adaptivity off, as the result said";
    EXPECT_EQ(b2[6], correzione);
    EXPECT_EQ(b3[4], tipo.Codice);
    for (int n = 1; n <= 4; ++n) EXPECT_EQ(b3[static_cast<size_t>(17 - n)], 4) << "cylinder " << n;
    for (int e = 17; e <= 24; ++e) EXPECT_EQ(b3[static_cast<size_t>(e)], 0) << "offset element " << e;
    EXPECT_EQ(b3[1], blocco3Prima[1]);
    ASSERT_TRUE(unit->waitFor([] { return ModBlck::Blocchi[BloccoStato].Val[1] == 3; }, 10));
    unit->waitFor([] { return false; }, 1.0);
    for (int i = 0; i < 4; ++i) EXPECT_GT(ModBlck::Blocchi[BloccoMisure].Val[static_cast<size_t>(7 - i)], 0) << i;

    // The trace: two header lines, then each phase's title and rows.
    const QStringList t = Traccia();
    ASSERT_GE(t.size(), 30);
    EXPECT_TRUE(t[0].startsWith(unit->mdi->windowTitle() + QStringLiteral(" - "))) << t[0].toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^TEMP - -?\\d+TEMP 1 - -?\\d+TEMP HW - -?\\d+$")).match(t[1]).hasMatch());
    EXPECT_EQ(t[2], QStringLiteral("Campiona minimo"));
    EXPECT_EQ(t[3], QStringLiteral("TimerApi_uSecAuxSampleAuxTBenzTBenzMinTBenzMaxTGasCilAuxRpmCorr"));
    int64_t somma = 0;
    for (int k = 1; k <= 5; ++k) {
        const QStringList f = t[3 + k].split(QLatin1Char('#'));
        ASSERT_EQ(f.size(), 9) << t[3 + k].toStdString();
        EXPECT_EQ(f[2].toInt(), k);
        somma += f[3].toInt();
        EXPECT_EQ(f[4].toLongLong(), somma);
    }
    EXPECT_EQ(t[9], QStringLiteral("Campiona massimo"));
    QStringList titoli;
    for (const QString& r : t.mid(2))
        if (!r.startsWith(QLatin1Char('#'))) titoli << r;
    EXPECT_EQ(titoli, (QStringList{"Campiona minimo", "TimerApi_uSecAuxSampleAuxTBenzTBenzMinTBenzMaxTGasCilAuxRpmCorr",
                                   "Campiona massimo", "Tara iniettori", QStringLiteral("Cilindro n\u00B0 1"),
                                   QStringLiteral("Cilindro n\u00B0 2"), QStringLiteral("Cilindro n\u00B0 3"),
                                   QStringLiteral("Cilindro n\u00B0 4"), "Tara al minimo"}));
    // Corrections were written in phases 5 and 6 (a row repeating its cycle's count), the last one's
    // correction being the unit's.
    int correzioniFase5 = 0, correzioniFase6 = 0, sezione = 0;
    QString conteggioPrima;
    for (const QString& r : t) {
        if (r == QLatin1String("Tara iniettori")) sezione = 5;
        if (r == QLatin1String("Tara al minimo")) sezione = 6;
        if (!r.startsWith(QLatin1Char('#'))) continue;
        const QString conteggio = r.section(QLatin1Char('#'), 2, 2);
        if (conteggio == conteggioPrima) (sezione == 5 ? correzioniFase5 : correzioniFase6)++;
        conteggioPrima = conteggio;
    }
    EXPECT_GT(correzioniFase5, 0);
    EXPECT_GT(correzioniFase6, 0);
    EXPECT_EQ(t.last().section(QLatin1Char('#'), 8, 8).toInt(), correzione);
}

// A run switches adaptivity off and leaves it so. The result says it when the unit had it on before,
// with the page and the box that switch it back on; following those words switches it on in the unit.
// A unit that had it off is told nothing about it.
TEST_F(TaraturaEndToEnd, TheResultSaysAdaptivityWasLeftOffAndWhereItGoesBackOn) {
    constexpr int32_t Adattivita = 0x08;
    for (const bool primaAccesa : {true, false}) {
        SCOPED_TRACE(primaAccesa ? "adaptivity on before the run" : "adaptivity off before the run");
        Avvia(ParametriBrevi());
        ModBlck::ModificheBlocco2 = {{primaAccesa ? 1 : 0, 2, Adattivita}};
        ModMain::RichiediComando(RicScriviBlocco2);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        ASSERT_EQ((ModBlck::Blocchi[BloccoStato].Val[2] & Adattivita) != 0, primaAccesa);
        QString risultato;
        op->Premi = [&](QPushButton* b) {
            if (b == pagina->CmdCalOk) risultato = pagina->LblCalMsg->text();
            Clic(b);
        };
        ASSERT_EQ(Esegui(), TaraturaOk);
        Ricollega();
        EXPECT_EQ(ModBlck::Blocchi[BloccoStato].Val[2] & Adattivita, 0) << "left off by the run";
        const QString detto = risultato.section(QLatin1Char('\n'), -1);
        if (!primaAccesa) {
            EXPECT_FALSE(risultato.contains(QStringLiteral("daptivity"))) << risultato.toStdString();
            continue;
        }
        EXPECT_TRUE(detto.startsWith(QStringLiteral("Adaptivity was switched off for the calibration and stays off.")))
            << detto.toStdString();

        // The installer follows the words: the page they name, the keys, the box.
        const QString paginaDetta = detto.section(QStringLiteral("on the "), 1).section(QStringLiteral(" page"), 0, 0);
        const QString boxDetto = detto.section(QLatin1Char('"'), 1, 1);
        TwoRowTabStrip* tab = unit->mdi->frmSchermate->SSTab1;
        int scheda = -1;
        for (int i = 0; i < tab->Tabs(); ++i)
            if (tab->TabCaption(i) == paginaDetta) scheda = i;
        ASSERT_GE(scheda, 0) << "no tab " << paginaDetta.toStdString();
        Clic(tab, tab->tabRect(scheda).center());
        ASSERT_TRUE(detto.contains(QStringLiteral("press Ctrl+Shift+Alt+J"))) << detto.toStdString();
        const auto accordo = Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier;
        QWidget* paginaIniettori = unit->mdi->frmInjSet;
        QKeyEvent giu(QEvent::KeyPress, Qt::Key_J, accordo), su(QEvent::KeyRelease, Qt::Key_J, accordo);
        QApplication::sendEvent(paginaIniettori, &giu);
        QApplication::sendEvent(paginaIniettori, &su);
        QCheckBox* box = nullptr;
        for (QCheckBox* c : paginaIniettori->findChildren<QCheckBox*>())
            if (c->text() == boxDetto && c->isVisible()) box = c;
        ASSERT_NE(box, nullptr) << "no box \"" << boxDetto.toStdString() << "\" shown on " << paginaDetta.toStdString();
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        EXPECT_FALSE(box->isChecked());
        Clic(box);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        Ricollega();
        EXPECT_NE(ModBlck::Blocchi[BloccoStato].Val[2] & Adattivita, 0) << "the unit has adaptivity on again";
        ModMain::PannelloServizioVisibile = 0;
    }
}

TEST_F(TaraturaEndToEnd, ACancelInAnyPhaseGivesTheUnitBackWhatPhaseTwoFound) {
    struct Caso {
        const char* nome;
        int fase;
        double dopo_ms;
        bool ripristino;
        int faseFinale;
    };
    const std::vector<Caso> casi = {
        {"phase 1", 1, 50, false, 1},
        {"phase 2, seen by phase 3", 2, 0, true, 3},
        {"phase 3", 3, 150, true, 3},
        {"phase 4", 4, 300, true, 4},
        {"phase 5", 5, 2500, true, 5},
        {"phase 6", 6, 500, true, 6},
        {"result view", 7, 0, true, 6},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Avvia();
        ModBlck::MappaObd[3][0] = 4;
        ModBlck::MappaObdUndo = Mappa{};
        ModMain::RichiediComando(RicScriviMappaObd);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
        ASSERT_NO_FATAL_FAILURE(ModificaMappa());
        const Mappa obdPrima = ModBlck::MappaObd, mappaPrima = ModBlck::MappaCorrezione;
        const std::vector<int32_t> b2Prima = ModBlck::Blocchi[BloccoStato].Val, b3Prima = ModBlck::Blocchi[BloccoConfigurazione].Val;
        // At the result view the installer presses Cancel instead of Ok.
        std::unique_ptr<platform::Timer> annullaRisultato;
        if (c.fase == 7) {
            op->ConfermaRisultato = false;
            annullaRisultato = unit->every(50, [this] {
                if (pagina->CmdCalOk->isEnabled() && !FlagAnnullaTaratura) Clic(pagina->CmdCalCancel);
            });
        } else {
            op->Annulla(c.fase, c.dopo_ms);
        }
        // The stop text blinks after the run: it is seen hidden and shown.
        bool nascosto = false;
        auto guarda = unit->every(100, [&] {
            if (pagina->LblCalMsg->text().endsWith(pagina->Str_StopTaratura) && !pagina->LblCalMsg->isVisible()) nascosto = true;
        });
        EXPECT_EQ(Esegui(), TaraturaAnnullata);
        EXPECT_EQ(FaseTaratura, c.faseFinale);
        EXPECT_TRUE(nascosto);
        EXPECT_TRUE(pagina->LblCalMsg->isVisible());
        EXPECT_TRUE(unit->prompts->shown.empty());
        EXPECT_EQ(Richieste().last(), QStringLiteral("M00"));
        EXPECT_EQ(RipristinoEseguito(), c.ripristino);
        EXPECT_EQ(Richieste().count(QStringLiteral("13")), 0) << "the map is not touched";
        if (!c.ripristino) {
            EXPECT_EQ(Richieste().count(QStringLiteral("11")), 0);
        }
        // Maps given back are no edit of the installer's: Undo is off after a restore. A run that
        // wrote nothing leaves the installer's edit to undo.
        EXPECT_EQ(unit->mdi->frmMatrix->CmdUndo->isEnabled(), !c.ripristino);
        Ricollega();
        EXPECT_EQ(ModBlck::Blocchi[BloccoStato].Val[0], 0) << "on petrol";
        EXPECT_EQ(ModBlck::Blocchi[BloccoStato].Val[2], b2Prima[2]);
        EXPECT_EQ(ModBlck::Blocchi[BloccoStato].Val[6], b2Prima[6]);
        EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val, b3Prima);
        EXPECT_EQ(ModBlck::MappaObd, obdPrima);
        EXPECT_EQ(ModBlck::MappaCorrezione, mappaPrima);
    }
}

TEST_F(TaraturaEndToEnd, CancelEndsALongPauseOfTheParameterFile) {
    // A minute's pause after every sample, the longest the file may ask for: Cancel pressed during
    // it ends the run at once, not when the pause is over.
    struct Caso {
        const char* nome;
        QByteArray pausa;
        int fase;
        double dopo_ms;
    };
    const std::vector<Caso> casi = {
        {"after an idle sample", "Freq Campioni minimo ms=60000\r\n", 3, 1500},
        {"after a sample on gas", "Freq Campioni corr inj ms=60000\r\n", 5, 6000},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Avvia(FileDati("ParaTun_fast.txt") + c.pausa);
        double premuto = 0;
        op->Programma(c.fase, c.dopo_ms, [&] {
            premuto = ModGlobFunct::TempoAttuale_usec();
            Clic(pagina->CmdCalCancel);
        });
        EXPECT_EQ(Esegui(), TaraturaAnnullata);
        EXPECT_EQ(FaseTaratura, c.fase);
        EXPECT_TRUE(RipristinoEseguito());
        // On the test's clock the run was over (restore and stop text included) well within the
        // minute the pause had left.
        ASSERT_GT(premuto, 0);
        EXPECT_LT(ModGlobFunct::TempoAttuale_usec() - premuto, 20e6);
    }
}

TEST_F(TaraturaEndToEnd, TheKeyTheEngineAndTheFuelEndTheRunWithTheirOwnMessage) {
    struct Caso {
        const char* nome;
        int fase;
        double dopo_ms;
        const char* riga;
        int32_t esito;
        int testo;
    };
    const std::vector<Caso> casi = {
        {"key off in phase 5", 5, 2000, "key=off", TaraturaChiaveSpenta, 60},
        {"engine stopped in phase 3", 3, 200, "rpm=0", TaraturaGiriBassi, 60},
        {"engine stopped in phase 6", 6, 800, "rpm=0", TaraturaGiriBassi, 60},
        {"gas selected in phase 4", 4, 300, "fuel=gas", TaraturaPassaggioGas, 61},
        {"petrol selected in phase 6, returning to idle", 6, 800, "fuel=petrol", TaraturaPassaggioGas, 61},
        // Past the return to idle (3 s of the test's parameters), in the correction loop.
        {"petrol selected in phase 6, correcting at idle", 6, 4000, "fuel=petrol", TaraturaPassaggioGas, 61},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Avvia();
        op->Programma(c.fase, c.dopo_ms, QString::fromLatin1(c.riga));
        EXPECT_EQ(Esegui(), c.esito);
        EXPECT_EQ(FaseTaratura, c.fase);
        // The message stayed until Cancel: the result's text, then the line asking for Cancel.
        EXPECT_EQ(messaggioAllaChiusura,
                  QStringLiteral("\n\n") + Lingue.Voce(c.testo) + QStringLiteral("\n") + Lingue.Voce(62));
        EXPECT_TRUE(RipristinoEseguito());
        EXPECT_TRUE(unit->prompts->shown.empty());
    }
}

TEST_F(TaraturaEndToEnd, ASilentUnitIsALinkFailureAndTheRestoreSaysWhatItCouldNotDo) {
    // Silent from phase 2's read of block 3 on: block 2 was copied, block 3 not, so nothing is restored.
    Avvia();
    op->Programma(1, 0, "silent=0E:1");
    EXPECT_EQ(Esegui(), TaraturaErroreComunicazione);
    EXPECT_EQ(FaseTaratura, 2);
    EXPECT_EQ(messaggioAllaChiusura, QStringLiteral("\n\n") + Lingue.Voce(9) + QStringLiteral("\n") + Lingue.Voce(62));
    EXPECT_EQ(Richieste(2), (QStringList{"M02", "0D", "0E", "M00"}));
    EXPECT_EQ(Richieste().count(QStringLiteral("11")), 0);
    EXPECT_EQ(Richieste().count(QStringLiteral("10")), 0);
    EXPECT_EQ(Richieste().last(), QStringLiteral("M00"));

    // Silent from a live read of phase 5 on: the restore runs to its end in its order, and says what
    // it could not give back.
    Avvia();
    op->Programma(5, 2500, "silent=0C:1");
    EXPECT_EQ(Esegui(), TaraturaErroreComunicazione);
    EXPECT_EQ(FaseTaratura, 5);
    EXPECT_TRUE(RipristinoEseguito(false)) << Richieste().join(QLatin1Char(' ')).toStdString();
    ASSERT_EQ(unit->prompts->shown.size(), 1u);
    const QString box = unit->prompts->shown[0].text;
    for (int n : {6, 7, 8, 9, 10, 12}) EXPECT_TRUE(box.contains(Proprio(n))) << n;
    EXPECT_FALSE(box.contains(Proprio(11)));

    // The first write of block 2 in phase 5 (engaging gas) refused: a link failure, and a restore that
    // succeeds.
    Avvia();
    const std::vector<int32_t> b2Prima = ModBlck::Blocchi[BloccoStato].Val, b3Prima = ModBlck::Blocchi[BloccoConfigurazione].Val;
    op->Programma(5, 0, "refuse=10:1");
    EXPECT_EQ(Esegui(), TaraturaErroreComunicazione);
    EXPECT_TRUE(RipristinoEseguito());
    EXPECT_TRUE(unit->prompts->shown.empty());
    Ricollega();
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val, b3Prima);
    EXPECT_EQ(ModBlck::Blocchi[BloccoStato].Val[2], b2Prima[2]);
}

TEST_F(TaraturaEndToEnd, ACorrectionThatNeverSettlesEndsTheRunAfterEachPhasesOwnCount) {
    struct Caso {
        const char* nome;
        QByteArray aggiunta;
        int fase;
        int correzioni;   // written before the failure
    };
    // Phase 5 counts every completed cycle of a cylinder, phase 6 only the cycles out of tolerance.
    const std::vector<Caso> casi = {
        {"phase 5", "Tolleranza in correzione inj %=0\r\nMax cicli non in tolleranza inj=1\r\n", 5, 2},
        {"phase 6", "Tolleranza in correzine minimo %=0\r\nMax cicli non in tolleranza minimo=1\r\n", 6, 1},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Avvia(FileDati("ParaTun_fast.txt") + c.aggiunta);
        EXPECT_EQ(Esegui(), TaraturaFuoriTolleranza);
        EXPECT_EQ(FaseTaratura, c.fase);
        EXPECT_EQ(messaggioAllaChiusura, QStringLiteral("\n\n") + Lingue.Voce(59) + QStringLiteral("\n") + Lingue.Voce(62));
        EXPECT_TRUE(RipristinoEseguito());
        // Corrections of the failing phase: its block-2 writes after its first live read.
        const QStringList r = Richieste(c.fase);
        const int primaLettura = static_cast<int>(r.indexOf(QStringLiteral("0C")));
        EXPECT_EQ(r.mid(primaLettura).count(QStringLiteral("10")) - 2, c.correzioni);   // less the restore's two
    }
}

TEST_F(TaraturaEndToEnd, FilesThatCannotBeUsedStopTheRunBeforeAnythingReachesTheUnit) {
    enum Impossibile { Nessuno, LaTraccia, IlSalvataggio };
    struct Caso {
        const char* nome;
        QByteArray paraTun;   // null: no file
        Impossibile impossibile;
        int32_t esito;
        QString testo;
    };
    const std::vector<Caso> casi = {
        {"no parameter file", QByteArray(), Nessuno, TaraturaParametriErrati, QString()},
        {"a word for a number", "Rpm minimi=400\r\nAttesa minimo ms=ten\r\n", Nessuno, TaraturaParametriErrati, QString()},
        {"no samples", "Num Campioni minimo=-1\r\n", Nessuno, TaraturaParametriErrati, QString()},
        // A pause of two months (the run would wait for ever with Cancel unread) and a wait no
        // rounding can hold, at the end of a file that is otherwise whole.
        {"a pause past its range", FileDati("ParaTun_fast.txt") + "Freq Campioni minimo ms=5003100610\r\n", Nessuno,
         TaraturaParametriErrati, QStringLiteral("Freq Campioni minimo ms")},
        {"a wait past its range", FileDati("ParaTun_fast.txt") + "Attesa minimo ms=1e300\r\n", Nessuno,
         TaraturaParametriErrati, QStringLiteral("Attesa minimo ms")},
        {"no trace", FileDati("ParaTun_fast.txt"), LaTraccia, TaraturaTracciaNonCreata, QString()},
        // What the unit is to be given back cannot be kept: phase 2 stops after reading it.
        {"the unit's settings cannot be saved", FileDati("ParaTun_fast.txt"), IlSalvataggio, TaraturaSalvataggioFallito,
         QString()},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        Avvia(c.paraTun);
        if (c.impossibile == LaTraccia) ModMain::PathSatoTun = unit->path("missing/SatoTun.txt");
        if (c.impossibile == IlSalvataggio) { ASSERT_TRUE(QDir().mkpath(FileSalvataggio())); }
        EXPECT_EQ(Esegui(), c.esito);
        const bool salvataggio = c.impossibile == IlSalvataggio;
        EXPECT_EQ(FaseTaratura, salvataggio ? 2 : 1);
        // Nothing written to the unit (phase 2 read blocks 2 and 3 only), the link mode put back.
        EXPECT_EQ(salvataggio ? Richieste(2) : Richieste(), salvataggio ? (QStringList{"M02", "0D", "0E", "M00"}) : QStringList{"M00"})
            << Richieste().join(QLatin1Char(' ')).toStdString();
        for (const char* scrittura : {"10", "11", "17"}) EXPECT_EQ(Richieste().count(QLatin1String(scrittura)), 0);
        EXPECT_EQ(Richieste().last(), QStringLiteral("M00"));
        const QString file = c.impossibile == LaTraccia      ? ModMain::PathSatoTun
                             : salvataggio                   ? QDir::toNativeSeparators(FileSalvataggio())
                                                             : ModMain::PathParaTun;
        EXPECT_TRUE(messaggioAllaChiusura.contains(file)) << messaggioAllaChiusura.toStdString();
        EXPECT_TRUE(messaggioAllaChiusura.endsWith(Lingue.Voce(62)));
        if (!c.testo.isEmpty()) {
            // The key and its line: the file's 33 lines, then the one added.
            EXPECT_TRUE(messaggioAllaChiusura.contains(c.testo)) << messaggioAllaChiusura.toStdString();
            EXPECT_TRUE(messaggioAllaChiusura.contains(QStringLiteral(", line 34:"))) << messaggioAllaChiusura.toStdString();
        }
        if (c.impossibile != LaTraccia) {
            EXPECT_EQ(Traccia().size(), 2) << "only the header lines";
        }
    }
}

TEST_F(TaraturaEndToEnd, AnIdleCellThatCannotBeRescaledEndsTheRunOnceTheIdlePointIsKnown) {
    // Known at the end of the idle sampling: the run stops there, before the installer is asked to
    // hold the engine at speed (phase 4) or the unit is put on gas (phase 5).
    for (const int cella : {-127, -128}) {
        SCOPED_TRACE(cella);
        Avvia();
        for (auto& riga : ModBlck::MappaCorrezione) riga.fill(static_cast<uint8_t>(cella));
        EXPECT_EQ(Esegui(), TaraturaMappaNonRiscalabile);
        EXPECT_EQ(FaseTaratura, 3);
        EXPECT_TRUE(messaggioAllaChiusura.contains(QString::number(cella)));
        EXPECT_TRUE(RipristinoEseguito());
        EXPECT_TRUE(Richieste(4).isEmpty());
        EXPECT_EQ(Richieste().count(QStringLiteral("13")), 0);
        EXPECT_FALSE(Traccia().contains(QStringLiteral("Campiona massimo")));
    }
}

// The unit falls silent as the rescaled map is being written, so the run's restore cannot reach it
// either: the settings stay in their file, the map as it was before the rescale among them, and the
// installer is told so. With the unit back, Start offers them before anything else, and the write-back
// gives the unit everything it had before the run. The box that says so says the car is left on petrol,
// and the dashboard behind it shows the gas valves as the unit has them then: closed.
TEST_F(TaraturaEndToEnd, WhatARestoreCouldNotGiveBackStaysInItsFileAndStartOffersIt) {
    Avvia(ParametriBrevi(), "reducer=70,seed=5,delayms=1", true);
    const auto prima = unit->unitReport();
    const Mappa mappaPrima = ModBlck::MappaCorrezione;
    const ParametriMappaT parametriPrima = ModBlck::ParametriMappa;
    op->Programma(6, 0, "silent=13:1");
    EXPECT_EQ(Esegui(), TaraturaErroreComunicazione);
    EXPECT_EQ(FaseTaratura, 6);
    ASSERT_EQ(unit->prompts->shown.size(), 1u);
    const QString riquadro = unit->prompts->shown[0].text;
    EXPECT_TRUE(riquadro.contains(Proprio(11))) << riquadro.toStdString();
    EXPECT_TRUE(riquadro.contains(QDir::toNativeSeparators(FileSalvataggio()))) << riquadro.toStdString();
    const TaraturaSospesa::Lettura lettura = TaraturaSospesa::Leggi(FileSalvataggio());
    ASSERT_TRUE(lettura.salvataggio);
    ASSERT_TRUE(lettura.salvataggio->mappa);
    EXPECT_EQ(lettura.salvataggio->mappa->mappa, mappaPrima);
    EXPECT_EQ(lettura.salvataggio->mappa->parametri, parametriPrima);

    unit->control("silent=off");
    Ricollega();
    unit->prompts->shown.clear();
    unit->prompts->answers = {prompt::Answer::Yes};
    std::optional<dashboard::VistaStatoEcu> cruscotto;
    int32_t statoEcu = -1;
    prompt::setPresenter([&, prompts = unit->prompts](const prompt::Box& b) {
        if (b.text == ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta)) {
            cruscotto = dashboard::CalcolaStatoEcu(dashboard::LeggiIngressiLive());
            statoEcu = unit->unitReport().at("b1").split(',').value(37).toInt();
        }
        return prompts->next(b);
    });
    Clic(pagina->CmdCalStart);
    ASSERT_TRUE(unit->waitFor([this] { return unit->prompts->shown.size() >= 2; }, 30));
    EXPECT_TRUE(unit->prompts->shown[0].text.contains(ModTaratura::Messaggio(ModTaratura::Testo::ContenutoMappa)));
    EXPECT_EQ(unit->prompts->shown[1].text, ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta));
    EXPECT_TRUE(unit->prompts->shown[1].text.contains(QLatin1String("left on petrol")));
    ASSERT_TRUE(cruscotto);
    EXPECT_EQ(statoEcu & dashboard::BitElettrovalvola, 0) << "the unit's gas valves closed";
    EXPECT_EQ(cruscotto->LblEv, dashboard::Dicitura::EVGAsOFF);
    EXPECT_EQ(cruscotto->LblAlim, dashboard::Dicitura::Petrol);
    EXPECT_NE(ModMain::StatoComunicazione, StatoTaratura) << "no run started";
    EXPECT_FALSE(QFile::exists(FileSalvataggio()));
    const auto dopo = unit->unitReport();
    for (const char* campo : {"b2", "b3", "obd", "map", "params"}) EXPECT_EQ(dopo.at(campo), prima.at(campo)) << campo;
}

// A unit holding injector states 1 (what a configuration file written leaves): Cancel in phase 5 gives
// them back in the run's one restore, judged from the unit's own block 3. Leaving calibration mode makes
// the unit turn states 1 and 2 into 3: it comes before block 3 is written.
TEST_F(TaraturaEndToEnd, ACancelInPhaseFiveGivesBackInjectorStatesOne) {
    Avvia(FileDati("ParaTun_fast.txt"), "reducer=70,seed=5,delayms=1,injstates=1", true);
    const auto prima = unit->unitReport();
    const QList<QByteArray> b3Prima = prima.at("b3").split(',');
    ASSERT_GT(b3Prima.size(), 16);
    for (int e = 13; e <= 16; ++e) ASSERT_EQ(b3Prima[e], "1") << e;
    op->Annulla(5, 2500);
    EXPECT_EQ(Esegui(), TaraturaAnnullata);
    EXPECT_EQ(FaseTaratura, 5);
    EXPECT_TRUE(RipristinoEseguito());
    EXPECT_TRUE(unit->prompts->shown.empty()) << unit->prompts->shown.at(0).text.toStdString();
    EXPECT_FALSE(QFile::exists(FileSalvataggio())) << "the unit confirmed the restore";
    const auto dopo = unit->unitReport();
    EXPECT_EQ(dopo.at("b3"), prima.at("b3"));
    EXPECT_EQ(dopo.at("b2").split(',').value(2).toInt() & 0x02, 0) << "calibration mode off";
}

// While a run is in progress, the tabs and the changeover switch beside the page take no press: the switch
// pressed with the key on queues no changeover that would run long after, once the run is over. Judged
// from the unit's own fuel selection once the run has ended.
TEST_F(TaraturaEndToEnd, TheSwitchAndTheTabsTakeNoPressWhileARunIsInProgress) {
    Avvia(FileDati("ParaTun_fast.txt"), "reducer=70,seed=5,delayms=5", true);
    ASSERT_EQ(ModBlck::Blocchi[BloccoMisure].Val.at(37) & 0x01, 0x01) << "the key is on";
    ASSERT_EQ(unit->unitReport().at("b2").split(',').value(0), "0") << "petrol selected";
    QWidget* interruttore = unit->mdi->frmCommutatore->ImgLogoS;
    ASSERT_TRUE(interruttore->isVisible());
    bool premuto = false;
    op->Programma(1, 50, [&] {
        premuto = true;
        Clic(interruttore);
        TwoRowTabStrip* tab = unit->mdi->frmSchermate->SSTab1;
        Clic(tab, tab->tabRect(PaginaConfigurazione).center());
    });
    op->Annulla(1, 150);
    EXPECT_EQ(Esegui(), TaraturaAnnullata);
    EXPECT_TRUE(premuto);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaTaratura);
    // The ticks after the run serve whatever was queued meanwhile.
    const size_t dopo = unit->requests.size();
    unit->waitFor([] { return false; }, 3);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(unit->unitFrames(EcuScriviBlocco2, dopo), 0u);
    EXPECT_EQ(unit->unitReport().at("b2").split(',').value(0), "0") << "still petrol selected";
    // Once the run is over, the switch changes fuel again.
    Clic(interruttore);
    EXPECT_TRUE(unit->waitFor([this] { return unit->unitReport().at("b2").split(',').value(0) == "3"; }, 10));
}

// Settings another unit's run left behind wait for it: this unit is calibrated meanwhile, its own
// settings kept in a file of its own, and the other unit's file is left as it was.
TEST_F(TaraturaEndToEnd, AnotherUnitIsCalibratedWhileTheSettingsOfTheFirstWait) {
    Avvia(FileDati("ParaTun_fast.txt"), "reducer=70,seed=5,delayms=5,production=77:5:40:8");
    TaraturaSospesa::Salvataggio altra{IdentitaDaTabella(), QDateTime::currentDateTime(), ModBlck::Blocchi[BloccoStato],
                                       ModBlck::Blocchi[BloccoConfigurazione], ModBlck::MappaObd, std::nullopt};
    altra.centralina.produzione = std::array<int32_t, 4>{1234, 42, 3, 9};
    QString errore;
    ASSERT_TRUE(TaraturaSospesa::Scrivi(altra, errore)) << errore.toStdString();
    QFile fileAltra(TaraturaSospesa::Path(altra.centralina));
    ASSERT_TRUE(fileAltra.open(QIODevice::ReadOnly));
    const QByteArray contenutoAltra = fileAltra.readAll();
    fileAltra.close();
    ASSERT_NE(fileAltra.fileName(), FileSalvataggio());

    // Seen while the unit is sampled at idle: this unit's settings, in their own file.
    std::optional<TaraturaSospesa::Lettura> propria;
    op->Programma(3, 0, [&] { propria = TaraturaSospesa::Leggi(FileSalvataggio()); });
    op->Annulla(3, 150);
    EXPECT_EQ(Esegui(), TaraturaAnnullata);
    EXPECT_EQ(FaseTaratura, 3);
    EXPECT_TRUE(unit->prompts->shown.empty());
    ASSERT_TRUE(propria && propria->salvataggio) << (propria ? propria->problema.toStdString() : "");
    EXPECT_EQ(propria->salvataggio->centralina, IdentitaDaTabella());
    EXPECT_TRUE(RipristinoEseguito());
    EXPECT_FALSE(QFile::exists(FileSalvataggio()));
    ASSERT_TRUE(fileAltra.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileAltra.readAll(), contenutoAltra);
}

// A restore the unit confirmed, but its file cannot be deleted: the installer is told, since offered at
// a later start it would give the unit back what it no longer should have.
TEST_F(TaraturaEndToEnd, ASettingsFileThatCannotBeDeletedIsSaid) {
    Avvia();
    // Its place taken by a folder while the unit is sampled at idle.
    op->Programma(3, 0, [] {
        QFile::remove(FileSalvataggio());
        QDir().mkpath(FileSalvataggio() + QStringLiteral("/dentro"));
    });
    op->Annulla(3, 150);
    EXPECT_EQ(Esegui(), TaraturaAnnullata);
    EXPECT_TRUE(RipristinoEseguito());
    ASSERT_EQ(unit->prompts->shown.size(), 1u);
    const QString riquadro = unit->prompts->shown[0].text;
    EXPECT_TRUE(riquadro.startsWith(ModTaratura::Messaggio(ModTaratura::Testo::NonCancellabile).section(QLatin1Char('%'), 0, 0) +
                                    QDir::toNativeSeparators(FileSalvataggio())))
        << riquadro.toStdString();
}

// The communication process killed at one exchange of a phase, the unit served from a process of its
// own so that it outlives it, as a real unit on its cable does.
struct ProcessoUcciso {
    const char* nome;
    int fase;
    uint8_t comando;   // the unit command of the exchange during which PrjCom dies
    int volta;         // its occurrence within the phase, from 1
};

class TaraturaProcessoUcciso : public TaraturaEndToEnd {
protected:
    // Kills PrjCom during the exchange of the run `c` names (after `prima`, when given); `ucciso` tells it happened.
    void UccidiNellaFase(const ProcessoUcciso& c, bool& ucciso, std::function<void()> prima = {}) {
        allaRichiesta = [&c, &ucciso, prima = std::move(prima), viste = 0](const ByteString& r) mutable {
            if (ucciso || ModMain::StatoComunicazione != StatoTaratura || FaseTaratura != c.fase) return;
            if (r.size() > 11 && static_cast<uint8_t>(r[2]) == LineaTrama && static_cast<uint8_t>(r[11]) == c.comando &&
                ++viste == c.volta) {
                ucciso = true;
                if (prima) prima();
                live::LiveUnit::killPrjCom();
            }
        };
    }
    // An OBD map with corrections in two chunks written to the unit, for phase 2 to clear and a restore to give back.
    void CorrezioniObd() {
        ModBlck::MappaObd[3][0] = 4;
        ModBlck::MappaObd[22][23] = static_cast<uint8_t>(-2);
        ModBlck::MappaObdUndo = Mappa{};
        ModMain::RichiediComando(RicScriviMappaObd);
        ASSERT_TRUE(unit->waitFor([] { return ModMain::RichiestaPendente == RicNessuna; }, 10));
    }
    void Verifica(const ProcessoUcciso& c) {
        SCOPED_TRACE(c.nome);
        Avvia(ParametriBrevi(), "reducer=70,seed=5,delayms=1", true);
        ASSERT_NO_FATAL_FAILURE(CorrezioniObd());
        const auto prima = unit->unitReport();
        // The message that the communication program stopped must hold nothing up. Were it a box that
        // waits for an answer, it is left unanswered here until the unit has its blocks back (or for two
        // minutes of the test's clock, as an installer busy at the engine would leave it): the restore
        // must reach the unit all the same.
        bool ripristinataColBoxAperto = true;
        auto ripristinata = [&] {
            const auto ora = unit->unitReport();
            return ora.at("b2") == prima.at("b2") && ora.at("b3") == prima.at("b3");
        };
        prompt::setPresenter([&, prompts = unit->prompts](const prompt::Box& b) {
            if (b.text.contains(QStringLiteral("communication program stopped"))) {
                unit->waitFor(ripristinata, 120);
                ripristinataColBoxAperto = ripristinata();
            }
            return prompts->next(b);
        });

        bool ucciso = false;
        UccidiNellaFase(c, ucciso);
        EXPECT_EQ(Esegui(), TaraturaErroreComunicazione);
        ASSERT_TRUE(ucciso);
        EXPECT_EQ(FaseTaratura, c.fase);
        // Said once; the restore went through the new process and had nothing to report.
        int fermato = 0;
        for (const prompt::Box& b : unit->prompts->shown) {
            if (b.text.contains(QStringLiteral("communication program stopped"))) ++fermato;
            EXPECT_FALSE(b.text.contains(Proprio(6))) << b.text.toStdString();
        }
        EXPECT_EQ(fermato, 1);
        EXPECT_TRUE(ripristinataColBoxAperto);
        EXPECT_FALSE(QFile::exists(FileSalvataggio())) << "the unit confirmed the restore";

        // The program reconnects; the unit holds what it held before the run: blocks 2 and 3 (so
        // out of calibration mode, on the fuel it was on), the OBD map and the correction map.
        ASSERT_TRUE(unit->waitConnected());
        const size_t dopo = unit->requests.size();
        ASSERT_TRUE(unit->waitFor([&] { return unit->unitFrames(0x0C, dopo) >= 5; }, 10));
        const auto ora = unit->unitReport();
        for (const char* campo : {"b2", "b3", "obd", "map", "params"}) EXPECT_EQ(ora.at(campo), prima.at(campo)) << campo;
        const QList<QByteArray> b2 = ora.at("b2").split(',');
        ASSERT_GE(b2.size(), 3);
        EXPECT_EQ(b2[2].toInt() & 0x02, 0) << "calibration mode off";
        EXPECT_EQ(b2[1].toInt(), 0) << "on petrol";
    }
};

// Two exchanges of each phase: the OBD map being cleared and the injector type written (phase 2),
// sampling at idle and at speed, engaging gas and a cylinder joining the others on gas, correcting at
// idle and writing the rescaled map. Each a case of its own: a run each.
class ProcessoUccisoInUnaFase : public TaraturaProcessoUcciso, public ::testing::WithParamInterface<ProcessoUcciso> {};

TEST_P(ProcessoUccisoInUnaFase, TheRestoreRunsThroughTheRestartedProcess) { Verifica(GetParam()); }

INSTANTIATE_TEST_SUITE_P(
    Fasi, ProcessoUccisoInUnaFase,
    ::testing::Values(ProcessoUcciso{"Phase2ClearingTheObdMap", 2, 0x17, 2},
                      ProcessoUcciso{"Phase2WritingTheInjectorType", 2, 0x11, 1},
                      ProcessoUcciso{"Phase3SamplingAtIdle", 3, 0x0C, 4},
                      ProcessoUcciso{"Phase4SamplingAtSpeed", 4, 0x0C, 6},
                      ProcessoUcciso{"Phase5EngagingGas", 5, 0x10, 2},
                      ProcessoUcciso{"Phase5Cylinder3JoiningTheOthersOnGas", 5, 0x11, 5},
                      ProcessoUcciso{"Phase6CorrectingAtIdle", 6, 0x0C, 20},
                      ProcessoUcciso{"Phase6WritingTheRescaledMap", 6, 0x13, 3}),
    [](const ::testing::TestParamInfo<ProcessoUcciso>& i) { return std::string(i.param.nome); });

// Another car's unit plugged into the port as the communication process dies during a run: the run, and the restore
// its failure brings, go on through the process started again only into the unit they began on, so the other unit
// gets nothing of either (judged from its own report); the first unit's settings stay saved for it, and what is said
// is that they were not given back, and whose they are.
TEST_F(TaraturaProcessoUcciso, AnotherUnitPluggedInAsTheProcessDiesGetsNothingOfTheRunOrItsRestore) {
    const ProcessoUcciso casi[] = {{"Phase2WritingTheInjectorType", 2, 0x11, 1}, {"Phase5EngagingGas", 5, 0x10, 2}};
    for (const ProcessoUcciso& c : casi) {
        SCOPED_TRACE(c.nome);
        Avvia(ParametriBrevi(), "reducer=70,seed=5,delayms=1", true);
        // Corrections on the first unit's OBD map; the other unit's injectors in another state: what either would
        // write into it shows there.
        ASSERT_NO_FATAL_FAILURE(CorrezioniObd());
        ASSERT_NO_FATAL_FAILURE(unit->serveFromEcusim(
            0, {QStringLiteral("production=77:5:12:10"), QStringLiteral("injstates=1"), QStringLiteral("delayms=1")}));
        unit->plugIn(0);
        const auto altra = unit->unitReport(1);
        const QString salvataggio = FileSalvataggio();
        bool ucciso = false;
        UccidiNellaFase(c, ucciso, [this] { unit->plugIn(1); });
        EXPECT_EQ(Esegui(), TaraturaErroreComunicazione);
        ASSERT_TRUE(ucciso);
        EXPECT_EQ(FaseTaratura, c.fase);
        // Connected to the other unit, its blocks read.
        ASSERT_TRUE(unit->waitFor([] {
            return ModMain::StatoComunicazione == StatoConnesso && ModMain::RichiestaPendente == RicNessuna &&
                   ModBlck::Blocchi[BloccoProduzione].Val[0] == 77;
        }, 60));
        const size_t dopo = unit->requests.size();
        ASSERT_TRUE(unit->waitFor([&] { return unit->unitFrames(0x0C, dopo) >= 3; }, 30));

        const auto ora = unit->unitReport(1);
        for (const char* campo : {"b2", "b3", "b5", "b6", "b7", "b8", "b9", "b11", "map", "obd", "params"})
            EXPECT_EQ(ora.at(campo).toStdString(), altra.at(campo).toStdString()) << campo;
        EXPECT_TRUE(QFile::exists(salvataggio)) << "the first unit's settings, never given back to it";
        // Said: the restore did not reach the first unit, and its settings wait for it, not for the unit connected.
        std::string detti;
        bool ripristinoMancato = false, altraNominata = false;
        for (const prompt::Box& b : unit->prompts->shown) {
            detti += "[" + b.text.toStdString() + "]\n";
            ripristinoMancato = ripristinoMancato || b.text.contains(Proprio(6));
            altraNominata = altraNominata || (b.text.contains(QStringLiteral("serial number 1234 of batch 42")) &&
                                              b.text.contains(QStringLiteral("serial number 77 of batch 5")));
            EXPECT_FALSE(b.text.contains(ModTaratura::Messaggio(ModTaratura::Testo::SospesaRiscritta)))
                << b.text.toStdString();
        }
        EXPECT_TRUE(ripristinoMancato) << detti;
        EXPECT_TRUE(altraNominata) << detti;
        allaRichiesta = nullptr;
    }
}

TEST_F(TaraturaEndToEnd, ClosingTheWindowDuringARunStopsItRestoresTheUnitThenCloses) {
    using prompt::Answer;
    struct Caso {
        const char* nome;
        std::optional<Answer> scarto;    // to discarding a recording of the logger not saved yet (none: no recording)
        std::optional<Answer> arresto;   // to stopping the run (none: it must not be asked)
        bool uccidePrjCom;      // the communication program dies 0.3 s after the close was confirmed
    };
    const QString domandaScarto = QStringLiteral("The recording has not been saved. Discard it?");
    const QString domandaArresto = ModTaratura::Messaggio(ModTaratura::Testo::ChiusuraInTaratura);
    // What the boxes' presenter answers and sees, case by case: the questions in the order asked, and what
    // the unit held at each box shown once the stop was confirmed.
    std::optional<Answer> rispostaScarto, rispostaArresto;
    QStringList domande;
    bool arrestoConfermato = false;
    std::vector<std::map<QByteArray, QByteArray>> unitaAiBoxDopoArresto;
    // (The recording is the logger's, which outlives one window: its cases come last.)
    for (const Caso& c : {Caso{"Ok: stop, restore, close", std::nullopt, Answer::Ok, false},
                          // Its notice left unanswered: the restore goes through the process started
                          // again for it, then the window closes.
                          Caso{"Ok, and the communication program dies", std::nullopt, Answer::Ok, true},
                          Caso{"Cancel: the run goes on", std::nullopt, Answer::Cancel, false},
                          // The recording is asked about first: once the stop is confirmed, nothing waits
                          // for the installer before the unit has been restored.
                          Caso{"The recording discarded, then Ok: stop, restore, close", Answer::Yes, Answer::Ok, false},
                          Caso{"The recording kept: the run goes on, its stop not asked", Answer::No, std::nullopt,
                               false}}) {
        SCOPED_TRACE(c.nome);
        const bool chiude = c.arresto == Answer::Ok;
        Avvia(FileDati("ParaTun_fast.txt"), "reducer=70,seed=5,delayms=1", chiude);
        const auto prima = chiude ? unit->unitReport() : std::map<QByteArray, QByteArray>();
        if (c.scarto) unit->mdi->frmLogger->OptRun_Click(0);
        rispostaScarto = c.scarto;
        rispostaArresto = c.arresto;
        domande.clear();
        arrestoConfermato = false;
        unitaAiBoxDopoArresto.clear();
        prompt::setPresenter([&, prompts = unit->prompts](const prompt::Box& b) {
            if (arrestoConfermato) unitaAiBoxDopoArresto.push_back(unit->unitReport());
            domande << b.text;
            const std::optional<Answer> risposta = b.text == domandaScarto    ? rispostaScarto
                                                   : b.text == domandaArresto ? rispostaArresto
                                                                              : std::nullopt;
            if (!risposta) return prompts->next(b);
            prompts->shown.push_back(b);
            if (b.text == domandaArresto) {
                EXPECT_EQ(b.buttons, prompt::Buttons::OkCancel);
                arrestoConfermato = *risposta == Answer::Ok;
            }
            return *risposta;
        });
        // The installer closes the window while cylinder 1 is being calibrated on gas.
        op->Programma(5, 2500, [this] { unit->mdi->close(); });
        pid_t ucciso = -1;
        size_t richiesteAllUccisione = 0;
        if (c.uccidePrjCom)
            op->Programma(5, 2800, [&] {
                ucciso = live::LiveUnit::prjcomPid();
                richiesteAllUccisione = unit->requests.size();
                live::LiveUnit::killPrjCom();
            });
        const int32_t esito = Esegui();
        // The boxes that waited for an answer: the recording's first, then the close's.
        QStringList attese;
        if (c.scarto) attese << domandaScarto;
        if (c.arresto) attese << domandaArresto;
        EXPECT_EQ(domande.join(QStringLiteral(" | ")).toStdString(), attese.join(QStringLiteral(" | ")).toStdString());
        // No box stood between the confirmed stop and the unit's restore, holding it in the run on gas.
        for (const auto& ora : unitaAiBoxDopoArresto) {
            EXPECT_EQ(ora.at("b2").split(',').value(2).toInt() & 0x02, 0) << "a box with the unit in calibration mode";
            for (const char* campo : {"b2", "b3", "obd", "map"})
                EXPECT_EQ(ora.at(campo).toStdString(), prima.at(campo).toStdString())
                    << "a box before the unit was restored: " << campo;
        }
        if (!chiude) {
            // The run goes on to its end untouched: nothing restored, the window stays.
            EXPECT_EQ(esito, TaraturaOk);
            EXPECT_FALSE(RipristinoEseguito());
            unit->waitFor([] { return false; }, 0.5);
            EXPECT_TRUE(unit->mdi->isVisible());
            continue;
        }
        // Stopped where it was, the unit given back what it had, the link closed, the window gone.
        EXPECT_EQ(esito, TaraturaAnnullata);
        EXPECT_EQ(FaseTaratura, 5);
        ASSERT_TRUE(unit->waitFor([this] { return !unit->mdi->isVisible(); }, 10));
        EXPECT_EQ(Testo(unit->requests.back()), QStringLiteral("L1"));
        const auto dopo = unit->unitReport();
        for (const char* campo : {"b2", "b3", "obd", "map"}) EXPECT_EQ(dopo.at(campo), prima.at(campo)) << campo;
        EXPECT_EQ(dopo.at("b2").split(',').value(2).toInt() & 0x02, 0) << "calibration mode off";
        // The unit confirmed it: nothing is left to offer at the next start.
        EXPECT_FALSE(QFile::exists(FileSalvataggio()));
        if (!c.uccidePrjCom) {
            EXPECT_TRUE(RipristinoEseguito());
            EXPECT_TRUE(unit->prompts->notices.empty());
            continue;
        }
        ASSERT_GT(ucciso, 0);
        EXPECT_NE(live::LiveUnit::prjcomPid(), ucciso);
        ASSERT_EQ(unit->prompts->notices.size(), 1u);
        EXPECT_TRUE(unit->prompts->notices[0].text.contains(QStringLiteral("communication program stopped")));
        // The new process was given the port before the restore went on, and closed last.
        EXPECT_EQ(unit->portsOpened(richiesteAllUccisione), std::vector<int>{0});
    }
}

}  // namespace
