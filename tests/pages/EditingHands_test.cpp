// The editing grids and bars driven as a person's hands and keyboard drive them: held keys (the window
// system's auto-repeated release/press pairs), a press and release delivered in one batch, the main
// keyboard's plus and minus keys of a US and an Italian layout, Enter held on the grids that open a
// value dialog, and a mouse drag on the configuration page's bars. Each table checks the steps taken
// and the requests posted. The step loops wait on the virtual clock, so a hold lasts exactly as long
// as the test says.
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/config/ConfigLogic.h"
#include "pages/config/FrmConfig.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "platform/Timer.h"
#include "platform/VirtualTime.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "support/ScrollBarParts.h"
#include "ui/FlexGrid.h"
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace {

// One key as a layout produces it: the key and text Qt reports and the physical key's X keycode.
struct Tasto {
    const char* nome;
    Qt::Key key;
    Qt::KeyboardModifiers mods;
    const char* testo;
    quint32 scan;
};

QKeyEvent Evento(QEvent::Type tipo, const Tasto& t, bool ripetizione = false) {
    return QKeyEvent(tipo, t.key, t.mods, t.scan, 0, 0, QString::fromUtf8(t.testo), ripetizione);
}

void Invia(QWidget* w, QEvent::Type tipo, const Tasto& t, bool ripetizione = false) {
    QKeyEvent e = Evento(tipo, t, ripetizione);
    QApplication::sendEvent(w, &e);
}

void Accoda(QWidget* w, QEvent::Type tipo, const Tasto& t) {
    QApplication::postEvent(w, new QKeyEvent(tipo, t.key, t.mods, t.scan, 0, 0, QString::fromUtf8(t.testo)));
}

const Tasto PiuUs{"US =+ key", Qt::Key_Equal, Qt::NoModifier, "=", 21};
const Tasto Invio{"Enter", Qt::Key_Return, Qt::NoModifier, "\r", 36};

// Runs the event loop until `fatto` or `ms` milliseconds of real time have passed (for the modal dialogs,
// whose own event loop the virtual clock does not drive).
bool Attendi(const std::function<bool()>& fatto, int ms) {
    QElapsedTimer t;
    t.start();
    while (!fatto() && t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 5);
    return fatto();
}

// One stepping grid: where it lies, what one step of each kind gives, how long it waits between steps
// and what it posts.
struct Griglia {
    const char* nome;
    std::function<FlexGrid*()> apri;   // builds the page and puts the current cell on the stepped value
    std::function<QString()> cella;
    const char* inizio;
    const char* su;          // one small step up
    const char* giu;         // one small step down
    const char* suGrande;    // one Shift step up
    const char* giuGrande;   // one Shift step down
    const char* treSu;       // three small steps up
    int periodo_ms;
    int32_t richiesta;
};

class Mani : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(platform::virtualtime::enable());
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        Lingue.SetPathAttualeLingua(dir_.path() + QStringLiteral("/Dm3.con"));
        ModMain::RichiestaPendente = RicNessuna;
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::RigheConfigScale = {"[Num Bobine]", "1|2|4|6|8", "[Rpm di commutazione]", "1000|1500|2000",
                                     "[Ritardo commutazione s]", "1|2|5", "[Ritardo attivazione Emulaz s]", "0.5|1|2"};
        ModBlck::Blocchi.assign(12, Blocco{});
        const int dimensioni[12] = {6, 50, 7, 48, 10, 10, 16, 32, 32, 32, 10, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(dimensioni[i], 0);
        for (int b : {BloccoCompensazioneRiduttore, BloccoCompensazioneGas, BloccoCompensazionePressione}) {
            Blocco& r = ModBlck::Blocchi[b];
            r.Tipi.assign(32, QStringLiteral("SW"));
            r.Fattori.assign(32, 1);
            for (int c = 1; c <= 15; ++c) {
                r.Val[2 * (c - 1)] = b == BloccoCompensazionePressione ? 250 * c : 10 * c - 30;
                r.Val[2 * (c - 1) + 1] = c;
            }
        }
        Blocco& b6 = ModBlck::Blocchi[BloccoRitardoCommutazione];
        for (int k = 0; k < 8; ++k) {
            b6.Val[2 * k] = 10 * k;
            b6.Val[2 * k + 1] = 10000;
        }
        auto& b3 = ModBlck::Blocchi[BloccoConfigurazione].Val;
        b3[config::el::NumBobine] = b3[config::el::NumCilindri] = 4;
        b3[38] = 2;   // lambda probe type
        ModBlck::Blocchi[BloccoStato].Val[2] = 0x10;
        auto& b11 = ModBlck::Blocchi[BloccoEmulazioneLambda].Val;
        for (int c = 0; c < 12; ++c) b11[c] = 1000 * (c + 1);
        for (int r = 0; r < 4; ++r) b11[12 + r] = 250 * (r + 1);
        for (int e = 16; e < 64; ++e) b11[e] = 24;   // 0.47 V
        b11[69] = b11[70] = 1;
        ModBlck::SondeLambda.clear();
        for (int i = 0; i < 7; ++i) {
            SondaLambda s;
            s.Nome = QStringLiteral("probe %1").arg(i);
            s.Codice = i;
            s.AltoAnte = s.AltoPost = 800;
            s.BassoAnte = s.BassoPost = 200;
            ModBlck::SondeLambda.push_back(s);
        }
        ModBlck::MappaCorrezione = {};
        prompt::setPresenter([](const prompt::Box&) { return prompt::Answer::Ok; });

        // The main window's part: it takes each posted request off the slot and notes it.
        servitore_.setInterval(1);
        QObject::connect(&servitore_, &platform::Timer::timeout, [this] { Servi(); });
        servitore_.start();
        reale_.setInterval(1);
        QObject::connect(&reale_, &QTimer::timeout, [this] { Servi(); });
        reale_.start();
    }
    void TearDown() override { prompt::setPresenter({}); }

    void Servi() {
        if (ModMain::RichiestaPendente == RicNessuna) return;
        richieste.push_back(ModMain::RichiestaPendente);
        quando.push_back(platform::virtualtime::now());
        ModMain::RichiestaPendente = RicNessuna;
    }

    std::vector<Griglia> Griglie() {
        return {
            {"changeover-delay grid", [this] {
                 config_ = std::make_unique<FrmConfig>();
                 config_->AggiornaSelezioni();
                 config_->GrdTemp->setRow(1);
                 config_->GrdTemp->setCol(2);
                 return config_->GrdTemp;
             },
             [this] { return config_->GrdTemp->TextMatrix(1, 2); }, "10", "11", "9", "20", "0", "13", 150,
             RicScriviBlocco6},
            {"gas-temperature compensation grid", [this] {
                 compensa_ = std::make_unique<FrmCompensa>();
                 compensa_->AggiornaTabelledaVettori();
                 compensa_->GrdTemp->setRow(1);
                 compensa_->GrdTemp->setCol(3);
                 return compensa_->GrdTemp;
             },
             [this] { return compensa_->GrdTemp->TextMatrix(1, 3); }, "3", "4", "2", "13", "-7", "6", 150,
             RicScriviCompensazioni},
            {"lambda rpm axis", [this] {
                 lambda_ = std::make_unique<FrmConfLambda>();
                 lambda_->AggiornaSelezioni();
                 lambda_->GrdRpm->setCol(1);
                 return lambda_->GrdRpm;
             },
             [this] { return lambda_->GrdRpm->TextMatrix(0, 1); }, "2000", "2100", "1900", "3000", "1000", "2300",
             250, RicScriviEmulazione},
            {"lambda emulation map", [this] {
                 lambda_ = std::make_unique<FrmConfLambda>();
                 lambda_->AggiornaSelezioni();
                 lambda_->GrdEmul->setRow(1);
                 lambda_->GrdEmul->setCol(1);
                 return lambda_->GrdEmul;
             },
             [this] { return lambda_->GrdEmul->TextMatrix(1, 1); }, "0.47", "0.49", "0.45", "0.56", "0.37", "0.52",
             150, RicScriviEmulazione},
        };
    }

    QTemporaryDir dir_;
    std::vector<int32_t> richieste;
    std::vector<double> quando;   // the virtual time at which each request was taken
    platform::Timer servitore_;   // on the virtual clock, inside the step loops' waits
    QTimer reale_;                // in real time, inside the modal dialogs' event loops
    std::unique_ptr<FrmConfig> config_;
    std::unique_ptr<FrmCompensa> compensa_;
    std::unique_ptr<FrmConfLambda> lambda_;
    std::unique_ptr<FrmMatrix> mappa_;
};

// The stepping grids are the parameter: each kind of event below runs on every one of them.
class ManiSuGriglia : public Mani, public ::testing::WithParamInterface<int> {
protected:
    Griglia g = Griglie()[static_cast<size_t>(GetParam())];
};

// ---------------------------------------------------------------- a held step key

TEST_P(ManiSuGriglia, AHeldStepKeyStepsOncePerPeriodAndWritesOnceAfterTheRealRelease) {
    SCOPED_TRACE(g.nome);
    FlexGrid* grd = g.apri();
    ASSERT_EQ(g.cella(), QString::fromLatin1(g.inizio));

    // The keyboard repeats the held key every 30 ms as an auto-repeated release and press; the key is
    // let go two and a half periods after it went down: a step at once and one after each full period.
    int ripetizioni = 0;
    platform::Timer tastiera, lascia;
    tastiera.setInterval(30);
    QObject::connect(&tastiera, &platform::Timer::timeout, [&] {
        Invia(grd, QEvent::KeyRelease, PiuUs, true);
        Invia(grd, QEvent::KeyPress, PiuUs, true);
        ++ripetizioni;
    });
    lascia.setSingleShot(true);
    lascia.setInterval(g.periodo_ms * 5 / 2);
    QObject::connect(&lascia, &platform::Timer::timeout, [&] {
        tastiera.stop();
        Invia(grd, QEvent::KeyRelease, PiuUs);
    });
    tastiera.start();
    lascia.start();
    Invia(grd, QEvent::KeyPress, PiuUs);   // returns once the key is released
    platform::virtualtime::runFor(5000);

    EXPECT_EQ(g.cella(), QString::fromLatin1(g.treSu));
    EXPECT_EQ(ripetizioni, g.periodo_ms * 5 / 2 / 30);
    EXPECT_EQ(richieste, std::vector<int32_t>{g.richiesta});
}

// ---------------------------------------------------------------- press and release in one batch

TEST_P(ManiSuGriglia, APressAndReleaseDeliveredTogetherGiveOneStepAndOneWrite) {
    SCOPED_TRACE(g.nome);
    FlexGrid* grd = g.apri();
    Accoda(grd, QEvent::KeyPress, PiuUs);
    Accoda(grd, QEvent::KeyRelease, PiuUs);
    // Should a hold miss its release, a late tap ends it: the extra steps then show.
    platform::Timer tardi;
    tardi.setSingleShot(true);
    tardi.setInterval(1500);
    QObject::connect(&tardi, &platform::Timer::timeout, [&] {
        if (g.cella() == QString::fromLatin1(g.su)) return;
        Invia(grd, QEvent::KeyPress, PiuUs);   // a loop that still runs takes the press as its key held again
        Accoda(grd, QEvent::KeyRelease, PiuUs);
    });
    tardi.start();
    QApplication::processEvents();   // the batch arrives
    platform::virtualtime::runFor(2000 * 1000);

    EXPECT_EQ(g.cella(), QString::fromLatin1(g.su));
    EXPECT_EQ(richieste, std::vector<int32_t>{g.richiesta});
}

// ---------------------------------------------------------------- taps faster than the loop's period

// What the keyboard does at one moment (milliseconds after the first press, which comes at 0).
struct Azione {
    int ms;
    enum { Premi, Lascia, Ripeti, Tocco, Meno } cosa;   // Ripeti: an auto-repeated release and press;
                                                        // Tocco: a press and release in one batch;
                                                        // Meno: a tap of the minus key
};

// Every real press of a step key steps once, wherever it falls in the loop's waits: taps 60 ms apart
// (faster than any period), a hold with its repeats followed at once by a tap, taps delivered in one
// batch, and a plus and a minus in quick turn. The unit is written after the last key is let go.
TEST_P(ManiSuGriglia, EveryRealPressStepsOnceHoweverFastTheTapsCome) {
    struct Sequenza {
        const char* nome;
        std::vector<Azione> azioni;
        const char* Griglia::*atteso;
    };
    const int lungo = g.periodo_ms * 3 / 2;   // a hold of one and a half periods: two steps
    std::vector<Azione> tenutaPoiTocco{{0, Azione::Premi}};
    for (int t = 30; t < lungo; t += 30) tenutaPoiTocco.push_back({t, Azione::Ripeti});
    tenutaPoiTocco.insert(tenutaPoiTocco.end(), {{lungo, Azione::Lascia}, {lungo + 40, Azione::Premi},
                                                 {lungo + 60, Azione::Lascia}});
    const Sequenza sequenze[] = {
        {"one tap", {{0, Azione::Premi}, {20, Azione::Lascia}}, &Griglia::su},
        {"three taps 60 ms apart",
         {{0, Azione::Premi}, {20, Azione::Lascia}, {60, Azione::Premi}, {80, Azione::Lascia}, {120, Azione::Premi},
          {140, Azione::Lascia}},
         &Griglia::treSu},
        {"three taps each in one batch, 60 ms apart", {{0, Azione::Tocco}, {60, Azione::Tocco}, {120, Azione::Tocco}},
         &Griglia::treSu},
        {"a hold of one and a half periods, then at once a tap", tenutaPoiTocco, &Griglia::treSu},
        {"plus, then minus 60 ms later", {{0, Azione::Premi}, {20, Azione::Lascia}, {60, Azione::Meno}},
         &Griglia::inizio},
    };
    const Tasto Meno{"US -_ key", Qt::Key_Minus, Qt::NoModifier, "-", 20};
    for (const Sequenza& q : sequenze) {
        SCOPED_TRACE(q.nome);
        richieste.clear();
        quando.clear();
        FlexGrid* grd = g.apri();
        const double inizio = platform::virtualtime::now();
        double ultimoRilascio = inizio;
        auto esegui = [&](const Azione& a) {
            switch (a.cosa) {
            case Azione::Premi: Invia(grd, QEvent::KeyPress, PiuUs); break;
            case Azione::Lascia:
                ultimoRilascio = platform::virtualtime::now();
                Invia(grd, QEvent::KeyRelease, PiuUs);
                break;
            case Azione::Ripeti:
                Invia(grd, QEvent::KeyRelease, PiuUs, true);
                Invia(grd, QEvent::KeyPress, PiuUs, true);
                break;
            case Azione::Tocco:
            case Azione::Meno: {
                const Tasto& t = a.cosa == Azione::Meno ? Meno : PiuUs;
                ultimoRilascio = platform::virtualtime::now();
                Accoda(grd, QEvent::KeyPress, t);
                Accoda(grd, QEvent::KeyRelease, t);
                QApplication::processEvents();
                break;
            }
            }
        };
        // The later actions come from timers that fire inside the step loops' waits, as the keyboard's
        // events do; the first one is delivered here and returns once its loop has ended.
        std::vector<std::unique_ptr<platform::Timer>> tastiera;
        for (size_t i = 1; i < q.azioni.size(); ++i) {
            auto t = std::make_unique<platform::Timer>();
            t->setSingleShot(true);
            t->setInterval(q.azioni[i].ms);
            QObject::connect(t.get(), &platform::Timer::timeout, [&esegui, a = q.azioni[i]] { esegui(a); });
            t->start();
            tastiera.push_back(std::move(t));
        }
        esegui(q.azioni[0]);
        platform::virtualtime::runFor(2000 * 1000);

        EXPECT_EQ(g.cella(), QString::fromLatin1(g.*q.atteso));
        ASSERT_FALSE(richieste.empty());
        for (size_t i = 0; i < richieste.size(); ++i) {
            EXPECT_EQ(richieste[i], g.richiesta);
            EXPECT_GE(quando[i], ultimoRilascio) << "a write while a key was down";
        }
    }
}

// ---------------------------------------------------------------- keyboard layouts

// The main keyboard's plus and minus keys of a US and an Italian layout (X keycodes), and the keypad's:
// +1 steps up, -1 down, 0 is no step key; Shift makes the step large.
struct TastoPasso {
    Tasto tasto;
    int verso;
};
const TastoPasso TastiPasso[] = {
    {{"US =+ key", Qt::Key_Equal, Qt::NoModifier, "=", 21}, +1},
    {{"US =+ key with Shift", Qt::Key_Plus, Qt::ShiftModifier, "+", 21}, +1},
    {{"US -_ key", Qt::Key_Minus, Qt::NoModifier, "-", 20}, -1},
    {{"US -_ key with Shift", Qt::Key_Underscore, Qt::ShiftModifier, "_", 20}, -1},
    {{"Italian +* key", Qt::Key_Plus, Qt::NoModifier, "+", 35}, +1},
    {{"Italian +* key with Shift", Qt::Key_Asterisk, Qt::ShiftModifier, "*", 35}, +1},
    {{"Italian -_ key", Qt::Key_Minus, Qt::NoModifier, "-", 61}, -1},
    {{"Italian -_ key with Shift", Qt::Key_Underscore, Qt::ShiftModifier, "_", 61}, -1},
    {{"keypad plus", Qt::Key_Plus, Qt::KeypadModifier, "+", 86}, +1},
    {{"keypad minus with Shift", Qt::Key_Minus, Qt::KeypadModifier | Qt::ShiftModifier, "-", 82}, -1},
    // Keys that only look alike.
    {{"US ]} key", Qt::Key_BracketRight, Qt::NoModifier, "]", 35}, 0},
    {{"US /? key", Qt::Key_Slash, Qt::NoModifier, "/", 61}, 0},
    {{"Italian \xC3\xAC^ key", Qt::Key_Igrave, Qt::NoModifier, "\xC3\xAC", 21}, 0},
    {{"US 8* key with Shift", Qt::Key_Asterisk, Qt::ShiftModifier, "*", 17}, 0},
};

TEST_P(ManiSuGriglia, TheMainKeyboardsStepKeysStepOnEveryLayoutWithAndWithoutShift) {
    SCOPED_TRACE(g.nome);
    {
        for (const TastoPasso& k : TastiPasso) {
            SCOPED_TRACE(k.tasto.nome);
            richieste.clear();
            FlexGrid* grd = g.apri();
            const bool grande = (k.tasto.mods & Qt::ShiftModifier) != 0;
            const char* atteso = k.verso > 0 ? (grande ? g.suGrande : g.su)
                                 : k.verso < 0 ? (grande ? g.giuGrande : g.giu) : g.inizio;
            Accoda(grd, QEvent::KeyRelease, k.tasto);   // a tap: the release reaches the hold's first wait
            Invia(grd, QEvent::KeyPress, k.tasto);
            platform::virtualtime::runFor(5000);
            EXPECT_EQ(g.cella(), QString::fromLatin1(atteso));
            EXPECT_EQ(richieste.size(), k.verso != 0 ? 1u : 0u);
        }
    }
}

std::string NomeGriglia(const ::testing::TestParamInfo<int>& info) {
    static const char* const nomi[] = {"DelayGrid", "CompensationGrid", "LambdaRpmAxis", "LambdaMap"};
    return nomi[info.param];
}
INSTANTIATE_TEST_SUITE_P(Griglie, ManiSuGriglia, ::testing::Range(0, 4), NomeGriglia);

// ---------------------------------------------------------------- Enter held on a grid with a value dialog

struct GrigliaInvio {
    const char* nome;
    std::function<FlexGrid*()> apri;
    std::function<QString()> cella;   // a cell the dialog's value reaches
    const char* valore;               // typed in the dialog
    const char* risultato;
    int32_t richiesta;
};

TEST_F(Mani, EnterHeldOnAGridOpensItsDialogOnceItIsLetGoAndOnlyAFreshEnterConfirms) {
    const GrigliaInvio griglie[] = {
        {"correction map", [this] {
             mappa_ = std::make_unique<FrmMatrix>();
             mappa_->CambiaTipoGriglia(PaginaMappaFasce);
             mappa_->Selezione = SelFascia1;
             return mappa_->GrdInj;
         },
         [this] { return mappa_->GrdInj->TextMatrix(1, 5); }, "7", "7", RicScriviMappa},
        {"lambda emulation map", [this] {
             lambda_ = std::make_unique<FrmConfLambda>();
             lambda_->AggiornaSelezioni();
             lambda_->GrdEmul->setRow(2);
             lambda_->GrdEmul->setCol(4);
             return lambda_->GrdEmul;
         },
         [this] { return lambda_->GrdEmul->TextMatrix(2, 4); }, "1", "1", RicScriviEmulazione},
    };
    for (const GrigliaInvio& g : griglie) {
        SCOPED_TRACE(g.nome);
        richieste.clear();
        FlexGrid* grd = g.apri();
        const QString prima = g.cella();

        // Enter held on the grid for about half a second: the repeats open nothing.
        int aperture = 0, ripetizioni = 0;
        bool lasciato = false, apertoDuranteLaTenuta = false, rilascioServito = false;
        QTimer tastiera;
        QObject::connect(&tastiera, &QTimer::timeout, [&] {
            if (++ripetizioni <= 15) {
                Invia(grd, QEvent::KeyRelease, Invio, true);
                Invia(grd, QEvent::KeyPress, Invio, true);
            } else {
                tastiera.stop();
                lasciato = true;
                Invia(grd, QEvent::KeyRelease, Invio);   // let go: the dialog opens inside this release
                rilascioServito = true;
            }
        });
        // The installer in the dialog: a release left over from the grid's Enter (its press was not seen
        // here), then the value typed and Enter held, then let go.
        bool apertoDopoRilascioVecchio = false, apertoDopoRipetizioni = false;
        QString testoDopoRipetizioni;
        QTimer installatore;
        QObject::connect(&installatore, &QTimer::timeout, [&] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg) return;
            installatore.stop();
            ++aperture;
            apertoDuranteLaTenuta = !lasciato;
            auto* box = dlg->findChild<QLineEdit*>();
            ASSERT_NE(box, nullptr);
            Invia(box, QEvent::KeyRelease, Invio);
            apertoDopoRilascioVecchio = dlg->isVisible();
            box->selectAll();
            const Tasto cifra{"digit", static_cast<Qt::Key>(Qt::Key_0 + (g.valore[0] - '0')), Qt::NoModifier,
                              g.valore, 0};
            Invia(box, QEvent::KeyPress, cifra);
            Invia(box, QEvent::KeyRelease, cifra);
            Invia(box, QEvent::KeyPress, Invio);
            for (int i = 0; i < 5; ++i) {
                Invia(box, QEvent::KeyRelease, Invio, true);
                Invia(box, QEvent::KeyPress, Invio, true);
            }
            apertoDopoRipetizioni = dlg->isVisible();
            testoDopoRipetizioni = box->text();
            Invia(box, QEvent::KeyRelease, Invio);   // the held Enter let go: confirmed once
        });
        installatore.start(5);
        Invia(grd, QEvent::KeyPress, Invio);
        tastiera.start(30);
        // Until the release has been served, with whatever it opened, and what it posted has been taken:
        // a busy machine only delays them.
        Attendi([&] { return rilascioServito && ModMain::RichiestaPendente == RicNessuna; }, 60000);
        tastiera.stop();
        installatore.stop();

        EXPECT_FALSE(apertoDuranteLaTenuta);
        EXPECT_EQ(aperture, 1);
        EXPECT_TRUE(apertoDopoRilascioVecchio);
        EXPECT_TRUE(apertoDopoRipetizioni);
        EXPECT_EQ(testoDopoRipetizioni, QString::fromLatin1(g.valore));
        EXPECT_EQ(g.cella(), QString::fromLatin1(g.risultato)) << "before: " << prima.toStdString();
        EXPECT_EQ(richieste, std::vector<int32_t>{g.richiesta});
    }
}

// ---------------------------------------------------------------- drags

void Mouse(QWidget* w, QEvent::Type tipo, QPoint p, Qt::MouseButtons tasti) {
    QMouseEvent e(tipo, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, tasti, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}

TEST_F(Mani, ADragOnABarWritesWhereTheThumbIsLetGo) {
    struct Barra {
        const char* nome;
        std::function<QScrollBar*(FrmConfig&)> barra;
        int elemento;
        int inizio;
    };
    const Barra barre[] = {
        {"sensor filter", [](FrmConfig& p) { return p.SldSens; }, 47, 5},
        {"gas level 2/4 - 3/4", [](FrmConfig& p) {
             p.CmdLivelloPannello_Click();
             return p.HScrLevel[1];
         },
         29, 100},
    };
    for (const Barra& b : barre) {
        SCOPED_TRACE(b.nome);
        ModBlck::Blocchi[BloccoConfigurazione].Val[47] = 5;
        auto& soglie = ModBlck::Blocchi[BloccoConfigurazione].Val;
        soglie[config::el::CodiceSensoreLivello] = 7;
        const int32_t livelli[4] = {50, 100, 900, 1000};
        for (int i = 0; i < 4; ++i) soglie[28 + i] = livelli[i];
        ModBlck::SensoriLivello = {SensoreLivello{"Tube", {10, 20, 30, 40, 50, 60}, 7, 1, 0}};
        FrmConfig pagina;
        pagina.resize(1200, 700);
        pagina.show();
        QScrollBar* bar = b.barra(pagina);
        pagina.AggiornaSelezioni();
        pagina.CaricaComboSensori();
        pagina.SelezionaSensoreLivello();
        pagina.CaricaSoglieLivello();
        Attendi([] { return false; }, 20);
        servitore_.stop();   // the slot itself shows whether anything is posted during the drag
        reale_.stop();
        ASSERT_EQ(bar->value(), b.inizio);

        QPoint p = testsupport::ScrollBarPart(bar, QStyle::SC_ScrollBarSlider).center();
        const int passo = std::max(3, bar->width() / 20);
        Mouse(bar, QEvent::MouseButtonPress, p, Qt::LeftButton);
        bool postatoDuranteIlTrascinamento = false;
        for (int i = 0; i < 5; ++i) {
            p.rx() += passo;
            Mouse(bar, QEvent::MouseMove, p, Qt::LeftButton);
            QApplication::processEvents();
            postatoDuranteIlTrascinamento |= ModMain::RichiestaPendente != RicNessuna;
        }
        const int lasciato = bar->sliderPosition();
        Mouse(bar, QEvent::MouseButtonRelease, p, Qt::NoButton);
        QApplication::processEvents();

        EXPECT_FALSE(postatoDuranteIlTrascinamento);
        EXPECT_GT(lasciato, b.inizio + 1);
        EXPECT_EQ(bar->value(), lasciato) << "the bar went back";
        EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
        ASSERT_EQ(ModBlck::ModificheBlocco3.size(), 1u);
        EXPECT_EQ(ModBlck::ModificheBlocco3[0].Valore, lasciato);
        EXPECT_EQ(ModBlck::ModificheBlocco3[0].Indice, b.elemento);
        ModMain::RichiestaPendente = RicNessuna;
        servitore_.start();
        reale_.start();
    }
}

}  // namespace
