// The three dashboard windows driven from a filled block table: switch press, LEDs per window, injector
// list, bars, gauges with a degenerate probe scale, status-bar fonts and the switch picture file.
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/dashboard/FrmGenerale.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "startup/ModMain.h"
#include "support/Paints.h"
#include "ui/Geometry.h"
#include <QApplication>
#include <QPalette>
#include <QTemporaryDir>
#include <QMouseEvent>
#include <gtest/gtest.h>

using namespace dashboard;

namespace {

// Gives each test a connected, answering unit with four cylinders, two configured probes and
// otherwise zero measures. The tables are globals shared by all tests, so SetUp assigns them
// afresh and a test may shorten or overwrite them freely.
class DashboardWindows : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        Lingue.SetPathAttualeLingua(dir_.path() + QStringLiteral("/Dm3.con"));   // no language chosen
        ModMain::CartellaRadice = dir_.path();   // no picture file there: the built-in switch is used
        ModMain::StatoComunicazione = StatoConnesso;
        // The slot for the pending request must start empty, because a press does not replace a
        // request already waiting there.
        ModMain::RichiestaPendente = RicNessuna;
        ModPipe::RispostaStato = 1;
        ModBlck::Blocchi.assign(12, Blocco{});
        const int sizes[12] = {6, 50, 7, 43, 10, 10, 10, 10, 10, 10, 10, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
        // This is a separate copy, so later writes through B1 do not reach it. Tests of the gauges
        // set their voltages through Filtrato instead.
        ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
        // TipoSonda picks a record from this list by position. Record 0 stands for no probe, and
        // record 1 has a scale from 0 to 1000, which the cursor tests rely on.
        ModBlck::SondeLambda = {SondaLambda{QStringLiteral("none"), 0}, SondaLambda{QStringLiteral("zirconia"), 1, 0, 1000}};
        B3(el::NumCilindri) = 4;
        B3(el::TipoSonda) = 1;
        B11(el::ConfigSonda1) = 1;
        B11(el::ConfigSonda2) = 1;
    }

    // Returns a reference into the live vector, without a range check. It is looked up again at
    // each call, so it stays right after a block is reassigned, but a reference kept across a
    // resize would dangle.
    static int32_t& B1(int i) { return ModBlck::Blocchi[BloccoMisure].Val[i]; }
    static int32_t& B2(int i) { return ModBlck::Blocchi[BloccoStato].Val[i]; }
    static int32_t& B3(int i) { return ModBlck::Blocchi[BloccoConfigurazione].Val[i]; }
    static int32_t& B11(int i) { return ModBlck::Blocchi[BloccoEmulazioneLambda].Val[i]; }
    static int32_t& Filtrato(int i) { return ModBlck::Blocco1Filtrato.Val[i]; }

    QTemporaryDir dir_;
};

// Qt reports the buttons held after the event, so a press carries its own button and a release
// carries none. sendEvent delivers at once, so the caller can check the effect on its next line.
void Mouse(ImageBox* img, QEvent::Type tipo, Qt::MouseButton b) {
    const QPointF p(10, 10);
    QMouseEvent e(tipo, p, img->mapToGlobal(p), b, tipo == QEvent::MouseButtonPress ? b : Qt::NoButton,
                  Qt::NoModifier);
    QApplication::sendEvent(img, &e);
}
void Premi(ImageBox* img, Qt::MouseButton b = Qt::LeftButton) { Mouse(img, QEvent::MouseButtonPress, b); }
void Rilascia(ImageBox* img, Qt::MouseButton b = Qt::LeftButton) { Mouse(img, QEvent::MouseButtonRelease, b); }

// Returns the fill colours in LED order for comparison in one go. It also checks that fill and
// border agree, since an LED with only one of them updated would otherwise pass.
std::array<uint32_t, 7> Colori(const std::array<Shape*, 7>& led) {
    std::array<uint32_t, 7> c{};
    for (size_t i = 0; i < 7; ++i) {
        EXPECT_EQ(led[i]->backColor(), led[i]->borderColor()) << "LED " << i << " drawn in one colour";
        c[i] = led[i]->backColor();
    }
    return c;
}

// Holds the blink phase where a test puts it.
void FermaFase(dashboard::Commutatore& s, uint8_t fase) {
    s.Stato.FaseLampeggio = fase;
    // A time no clock will reach, so that a paint finds the next change still ahead and leaves the
    // phase alone.
    s.Stato.ProssimoCambioFase_usec = 1e300;
}

}  // namespace

// ---------------------------------------------------------------- switch panel

TEST_F(DashboardWindows, SwitchPanelLoadsTheBuiltInPictureAndFitsItsFrame) {
    // The sizes build on each other: 77 x 73 plus two pixels of border on each side is 81 x 77,
    // and seven more pixels each way make the 88 x 84 frame. The LED positions are the picture's
    // origin at (4, 4) plus their own offsets.
    FrmCommutatore f;
    EXPECT_EQ(f.ImgLogoS->size(), QSize(81, 77));   // 77 x 73 plus its border
    EXPECT_EQ(f.ShpLevelS->geometry(), QRect(0, 0, 88, 84));   // the panel's whole client area
    EXPECT_EQ(f.size(), QSize(88, 84));
    EXPECT_EQ(f.ShpLevelS->backColor(), 0u);
    EXPECT_EQ(f.ImgLogoS->appearance(), 0);
    EXPECT_DOUBLE_EQ(f.Interruttore.Stato.PeriodoLampeggio_usec, 200000);
    EXPECT_EQ(f.ShpLevAct[0]->pos(), QPoint(4 + 63, 4 + 64));
    EXPECT_EQ(f.ShpLevAct[6]->pos(), QPoint(4 + 9, 4 + 6));
    EXPECT_EQ(f.ShpLevAct[0]->backColor(), 65280u);   // designed green until the first paint
}

// Uses one path for two cases, first a valid bitmap of another size and then the same file
// overwritten with text. The second window must fall back to the built-in picture.
TEST_F(DashboardWindows, SwitchPictureFileOfAnotherSizeAndAnUnreadableOne) {
    ASSERT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("lng")));
    QImage img(100, 50, QImage::Format_RGB32);
    img.fill(Qt::blue);
    ASSERT_TRUE(img.save(dir_.path() + QStringLiteral("/lng/switch.bmp"), "BMP"));
    {
        FrmCommutatore f;
        EXPECT_EQ(f.ImgLogoS->size(), QSize(104, 54));
        // Frame: picture + 105 twips (7 px), placed 60 twips (4 px) up and left of it.
        EXPECT_EQ(f.ShpLevelS->geometry(), QRect(0, 0, 111, 61));
        // The offsets are fixed pixels from the picture's corner and are not scaled to its size.
        EXPECT_EQ(f.ShpLevAct[0]->pos(), QPoint(4 + 63, 4 + 64));   // LEDs keep their offsets
    }
    QFile bad(dir_.path() + QStringLiteral("/lng/switch.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly | QIODevice::Truncate));
    bad.write("not a picture");
    bad.close();
    FrmCommutatore f;
    EXPECT_EQ(f.ImgLogoS->size(), QSize(81, 77));
    // Loading can also be asked of a window that already has a picture. A missing file must leave
    // it at the built-in size.
    f.CaricaImgCommutatore(dir_.path() + QStringLiteral("/missing.bmp"));
    EXPECT_EQ(f.ImgLogoS->size(), QSize(81, 77));
}

TEST_F(DashboardWindows, PressingTheSwitchPostsTheChangeoverOnlyWithTheKeyOn) {
    struct Caso {
        const char* what;
        int32_t stato;
        int32_t pendente;
        Qt::MouseButton tasto;
        int presse;
        int32_t atteso;
    };
    // A press posts the changeover only if the key bit is set and nothing is pending. A waiting
    // RicScriviBlocco3 therefore stays, and a second press leaves the one request as it was. Any
    // of the three buttons counts.
    const Caso casi[] = {
        {"key off", 0, RicNessuna, Qt::LeftButton, 1, RicNessuna},
        {"key on", BitChiave, RicNessuna, Qt::LeftButton, 1, RicCommutazione},
        {"key on, right button", BitChiave, RicNessuna, Qt::RightButton, 1, RicCommutazione},
        {"key on, middle button", BitChiave, RicNessuna, Qt::MiddleButton, 1, RicCommutazione},
        {"key on, another request pending", BitChiave, RicScriviBlocco3, Qt::LeftButton, 1, RicScriviBlocco3},
        {"two presses", BitChiave, RicNessuna, Qt::LeftButton, 2, RicCommutazione},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        FrmCommutatore f;
        B1(el::StatoEcu) = c.stato;
        ModMain::RichiestaPendente = c.pendente;
        for (int i = 0; i < c.presse; ++i) {
            Premi(f.ImgLogoS, c.tasto);
            EXPECT_EQ(f.ImgLogoS->appearance(), 1);
            // The pressed look is checked in every row, the one with the key off included: the
            // switch moves on screen whether or not a request is posted.
            EXPECT_EQ(f.ShpLevelS->backColor(), geom::number(QApplication::palette().color(QPalette::Button)));
            Rilascia(f.ImgLogoS, c.tasto);
            EXPECT_EQ(f.ImgLogoS->appearance(), 0);
            EXPECT_EQ(f.ShpLevelS->backColor(), 0u);
        }
        EXPECT_EQ(ModMain::RichiestaPendente, c.atteso);
    }
}

TEST_F(DashboardWindows, SwitchPressWithAShortLiveBlockPostsNothing) {
    FrmCommutatore f;
    // The block is filled with ones rather than zeros, so an absent request comes from the missing
    // length and not from an empty block.
    ModBlck::Blocchi[BloccoMisure].Val.assign(30, 1);
    Premi(f.ImgLogoS);
    Rilascia(f.ImgLogoS);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    // Leaves only block 0, so the measures block is gone altogether and the press must cope with a
    // table that has no such entry.
    ModBlck::Blocchi.resize(1);
    Premi(f.ImgLogoS);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

TEST_F(DashboardWindows, ReleaseWithoutPressSetsTheRestingLook) {
    FrmCommutatore f;
    // Starts from a look that no press was seen to cause. The release has to set the resting
    // values outright rather than put back something saved at the press.
    f.ImgLogoS->setAppearance(1);
    f.ShpLevelS->setBackColor(12345);
    Rilascia(f.ImgLogoS);
    EXPECT_EQ(f.ImgLogoS->appearance(), 0);
    EXPECT_EQ(f.ShpLevelS->backColor(), 0u);
}

TEST_F(DashboardWindows, DisabledPanelIgnoresPresses) {
    FrmCommutatore f;
    B1(el::StatoEcu) = BitChiave;
    // Disabling a window disables its children too, and Qt drops mouse events sent to a disabled
    // widget. The key is on, so only that can stop the request.
    f.setEnabled(false);
    Premi(f.ImgLogoS);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

// ---------------------------------------------------------------- LEDs on both windows

TEST_F(DashboardWindows, EachWindowPaintsItsLedsWithItsOwnPhaseAndColours) {
    FrmGenerale g;
    FrmCommutatore c;
    B1(el::StatoEcu) = BitChiave;
    B1(el::LedCommutatore) = 0x0100 | 0x0C00;   // LED 0 fast blink, LED 6 steady
    // With the same LED word, phase 1 lights the fast-blinking LED 0 and phase 2 leaves it dark.
    // LED 6 is steady, so its two values show the colour of each window and not the phase.
    FermaFase(g.Interruttore, 1);
    FermaFase(c.Interruttore, 2);
    g.VisualizzaStatoCommutatore();
    c.VisualizzaStatoCommutatore();
    EXPECT_EQ(Colori(g.ShpLevAct), (std::array<uint32_t, 7>{65280, 0, 0, 0, 0, 0, 43775}));
    EXPECT_EQ(Colori(c.ShpLevAct), (std::array<uint32_t, 7>{0, 0, 0, 0, 0, 0, 255}));
    // Painting must not have moved either phase, because the next change was put out of reach.
    EXPECT_EQ(g.Interruttore.Stato.FaseLampeggio, 1);
    EXPECT_EQ(c.Interruttore.Stato.FaseLampeggio, 2);
}

TEST_F(DashboardWindows, FirstPaintAdvancesThePhaseAndTheWindowsBlinkApart) {
    FrmGenerale g;
    FrmCommutatore c;
    B1(el::LedCommutatore) = 0x0100;
    c.VisualizzaStatoCommutatore();   // only the panel is in view
    // The first paint takes the phase from 0 to 1, in which LED 0 is lit. The page's own counter
    // stays at 0, since each window keeps its blink state in its own Interruttore.
    EXPECT_EQ(c.Interruttore.Stato.FaseLampeggio, 1);
    EXPECT_EQ(g.Interruttore.Stato.FaseLampeggio, 0);
    EXPECT_EQ(c.ShpLevAct[0]->backColor(), 65280u);
    EXPECT_EQ(g.ShpLevAct[0]->backColor(), 65280u);   // never painted: still its designed green
}

TEST_F(DashboardWindows, LedsAreDarkWhileTheLinkIsDownOrTheBlockIsShort) {
    FrmCommutatore c;
    B1(el::StatoEcu) = BitChiave;
    // Sets all the low fourteen bits, so that a dark LED can only come from the link or the block,
    // not from the word itself.
    B1(el::LedCommutatore) = 0x3FFF;
    // Without a unit that answers (work without the unit included, whatever file the table holds), dark.
    for (int32_t stato : {int32_t(StatoNonConnesso), int32_t(StatoScollegato), int32_t(StatoAggiornamentoFirmware),
                          int32_t(StatoUscita)}) {
        ModMain::StatoComunicazione = stato;
        c.VisualizzaStatoCommutatore();
        EXPECT_EQ(Colori(c.ShpLevAct), (std::array<uint32_t, 7>{})) << stato;
    }
    // Connected, the LEDs show the table; while the unit answers, and only then.
    ModMain::StatoComunicazione = StatoConnesso;
    // The answering case runs first, so the dark LED of the second pass is known to come from the
    // lost answer alone.
    for (int32_t risposta : {1, 0}) {
        ModPipe::RispostaStato = risposta;
        c.VisualizzaStatoCommutatore();
        EXPECT_EQ(c.ShpLevAct[5]->backColor(), risposta == 1 ? 255u : 0u) << risposta;
    }
    // Restores the answer first, so that the shortened block is the only reason left for darkness.
    ModPipe::RispostaStato = 1;
    ModBlck::Blocchi[BloccoMisure].Val.resize(47);
    c.VisualizzaStatoCommutatore();
    EXPECT_EQ(Colori(c.ShpLevAct), (std::array<uint32_t, 7>{}));
}

// ---------------------------------------------------------------- general page

TEST_F(DashboardWindows, InjectorListAndItsHighlight) {
    FrmGenerale g;
    B3(el::NumCilindri) = 8;
    g.AggiornaSelezioni();
    ASSERT_EQ(g.CmbInjectors->count(), 8);
    EXPECT_EQ(g.CmbInjectors->currentIndex(), 0);
    // Chooses the last of eight entries, which the next refresh with six cylinders removes. The
    // choice then falls back to the first entry.
    g.CmbInjectors->setCurrentIndex(7);
    B3(el::NumCilindri) = 6;
    g.AggiornaSelezioni();
    ASSERT_EQ(g.CmbInjectors->count(), 6);
    // The captions count from one while the list counts from zero, so entry 5 reads 6.
    EXPECT_EQ(g.CmbInjectors->itemText(5), QStringLiteral("INJ# 6"));
    EXPECT_EQ(g.CmbInjectors->currentIndex(), 0);   // index 7 no longer exists

    g.CmbInjectors->setCurrentIndex(2);
    // Exactly one of the eight number labels carries the highlight, including those beyond the six
    // cylinders in the list.
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.LblInjNum[i]->autoFillBackground(), i == 2) << i;
        EXPECT_EQ(g.LblInjNum[i]->frameShape(), i == 2 ? QFrame::Box : QFrame::NoFrame) << i;
    }

    B3(el::NumCilindri) = 0;
    g.AggiornaSelezioni();
    EXPECT_EQ(g.CmbInjectors->count(), 0);
    EXPECT_EQ(g.CmbInjectors->currentIndex(), -1);
    EXPECT_TRUE(g.LblInjNum[2]->autoFillBackground());   // no choice event: the last highlight stays
}

TEST_F(DashboardWindows, BarsFollowTheCylinderCountAndDrawTheTimes) {
    FrmGenerale g;
    g.resize(800, 480);
    g.show();   // 12000 x 7200 twips
    B3(el::NumCilindri) = 4;
    g.AggiornaSelezioni();
    B1(el::TempoInjBenzina0) = 12500;   // half the scale
    B1(el::TempoInjGas0) = 25000;       // the whole scale
    g.VisualizzazioneBarreTempoInj();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(g.PctInjLoad[i]->isHidden(), i >= 4) << i;
        EXPECT_EQ(g.LblInjNum[i]->isHidden(), i >= 4) << i;
    }
    // Bar lengths are in twips, like this width. Against a full scale of 25000, a time of 12500
    // gives half the width and 25000 gives all of it.
    const int largo = geom::widthTw(g.PctInjLoad[0]);
    EXPECT_EQ(g.LunghezzaBenzina[0], Intero(largo / 2.0));
    EXPECT_EQ(g.LunghezzaGas[0], largo);

    // Petrol bar red up to half the picture, then cleared; the gas bar green over the whole width.
    const QImage& img = g.PctInjLoad[0]->image();
    // Finds a pixel row inside each bar. Dividing by 15 turns twips into pixels and halving gives
    // the middle, between 0 and Y2 for petrol and between Y2 and Y3 for gas, the latter moved
    // three pixels down.
    const int yBenzina = g.Y2 / 15 / 2, yGas = (g.Y2 + g.Y3) / 15 / 2 + 3;
    EXPECT_EQ(img.pixelColor(5, yBenzina), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(img.width() / 2 - 3, yBenzina), QColor(255, 0, 0));
    EXPECT_NE(img.pixelColor(img.width() / 2 + 3, yBenzina), QColor(255, 0, 0));
    EXPECT_EQ(img.pixelColor(img.width() - 5, yGas), QColor(0, 255, 0));
    // The petrol bar's outline, dark red, at its left and right ends.
    EXPECT_EQ(img.pixelColor((g.X0 - 30) / 15, yBenzina), geom::colour(ContornoBenzina));
    EXPECT_EQ(img.pixelColor(g.LunghezzaBenzina[0] / 15, yBenzina), geom::colour(ContornoBenzina));
    // The time is shown divided by 1000 with two decimals, using the separator that SetUp chose.
    EXPECT_EQ(g.BenLabel->text(), QStringLiteral("12.50"));
    EXPECT_EQ(g.GasLabel->font().pointSizeF(), g.BenLabel->font().pointSizeF());

    // A shorter time erases the rest of the old bar.
    B1(el::TempoInjGas0) = 0;
    g.VisualizzazioneBarreTempoInj();
    EXPECT_NE(g.PctInjLoad[0]->image().pixelColor(img.width() - 5, yGas), QColor(0, 255, 0));

    // The list is not refreshed here, so the bars must read the cylinder count for themselves.
    B3(el::NumCilindri) = 0;
    g.VisualizzazioneBarreTempoInj();
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(g.PctInjLoad[i]->isHidden()) << i;
}

TEST_F(DashboardWindows, GasTimeTurnsRedBelowTheMinimumAndBlackAgainAbove) {
    FrmGenerale g;
    g.resize(800, 480);
    g.show();
    B2(el::CarburanteAttivo) = CarburanteGasInMarcia;
    B1(el::TempoInjBenzina0) = 3000;
    // The petrol time is what is held against the minimum, though the gas label changes colour:
    // 3000 is above 2000 and below 4000. Going back to 2000 shows that the red is also taken off
    // again.
    B3(el::TempoInjMinimo) = 2000;
    g.VisualizzazioneBarreTempoInj();
    EXPECT_EQ(g.GasLabel->palette().color(QPalette::WindowText), QColor(Qt::black));
    B3(el::TempoInjMinimo) = 4000;
    g.VisualizzazioneBarreTempoInj();
    EXPECT_EQ(g.GasLabel->palette().color(QPalette::WindowText), QColor(Qt::red));
    B3(el::TempoInjMinimo) = 2000;
    g.VisualizzazioneBarreTempoInj();
    EXPECT_EQ(g.GasLabel->palette().color(QPalette::WindowText), QColor(Qt::black));
}

// The page is refreshed ten times a second: a refresh that finds the values the page already shows repaints
// nothing, and a value that changed repaints its own control.
TEST_F(DashboardWindows, ARefreshRepaintsOnlyWhatChanged) {
    FrmGenerale g;
    g.resize(800, 480);
    g.show();
    g.AggiornaSelezioni();
    B1(el::StatoEcu) = BitChiave;
    B1(el::TempoInjBenzina0) = 12500;
    B1(el::TempoInjGas0) = 25000;
    B1(el::Giri) = 800;
    Filtrato(el::TensioneLambda1) = 700;
    // Painted returns the names of the controls painted since it was last asked, so each call also
    // clears the record for the next step.
    paints::Repaints repaints(&g);
    auto aggiorna = [&g] {
        g.VisualizzazioneBarreTempoInj();
        g.AggiornaStatoEcu();
    };
    aggiorna();
    ASSERT_FALSE(repaints.Painted().empty()) << "the first refresh draws the values";
    aggiorna();
    EXPECT_EQ(repaints.Painted(), std::set<std::string>{}) << "nothing changed";

    struct Caso {
        const char* what;
        std::function<void()> cambia;
        const char* control;
    };
    // The changes add up from row to row, so their order matters. The lost link comes last because
    // live values are no longer shown after it.
    const Caso casi[] = {
        {"a petrol time", [] { B1(el::TempoInjBenzina0) = 6000; }, "PctInjLoad0"},
        {"another cylinder's gas time", [] { B1(el::TempoInjGas0 - 1) = 9000; }, "PctInjLoad1"},
        {"the fuel in use", [] { B2(el::CarburanteAttivo) = 3; }, "ImgAlim"},
        {"the key turned off", [] { B1(el::StatoEcu) = 0; }, "ImgKey"},
        {"the engine speed", [] { B1(el::Giri) = 900; }, "LabelRPM"},
        {"the link lost", [] { ModPipe::RispostaStato = 0; }, "ImgCom"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.what);
        c.cambia();
        aggiorna();
        // Asks only that the control is among those painted, as one change may touch others as
        // well. The refresh after it must then paint nothing.
        EXPECT_EQ(repaints.Painted().count(c.control), 1u);
        aggiorna();
        EXPECT_EQ(repaints.Painted(), std::set<std::string>{});
    }

    // A bar picture made smaller and then as large again has lost the end of its bar: the next refresh
    // draws the whole bar again, though the times are the same.
    ModPipe::RispostaStato = 1;
    B1(el::StatoEcu) = BitChiave;
    B1(el::TempoInjGas0) = 25000;
    aggiorna();
    PictureBox* barra = g.PctInjLoad[0];
    const QSize intera = barra->size();
    const int yGas = (g.Y2 + g.Y3) / 15 / 2 + 3;
    ASSERT_EQ(barra->image().pixelColor(barra->image().width() - 5, yGas), QColor(0, 255, 0));
    // The size ends where it began, so comparing sizes or times at the next refresh would not
    // reveal that the right half of the image was lost.
    barra->resize(intera.width() / 2, intera.height());
    barra->resize(intera);
    // Throws away the paints caused by the resizing, so the count below belongs to the refresh.
    repaints.Painted();
    aggiorna();
    EXPECT_EQ(barra->image().pixelColor(barra->image().width() - 5, yGas), QColor(0, 255, 0));
    EXPECT_EQ(repaints.Painted().count("PctInjLoad0"), 1u);
}

TEST_F(DashboardWindows, DegenerateProbeScaleShowsTheCursorWhereItWas) {
    // Equal ends give the scale no span, so no cursor position can be worked out from 700. The
    // cursor must stay put and visible, while the text still shows the voltage.
    ModBlck::SondeLambda[1].Massimo = ModBlck::SondeLambda[1].Minimo = 500;
    Filtrato(el::TensioneLambda1) = 700;
    FrmGenerale g;
    g.resize(800, 480);
    g.show();
    FrmBar b;
    b.resize(1100, 95);
    b.show();
    // Taken after the windows are shown and sized, so that any later difference comes from the
    // refresh and not from the layout.
    const QPoint primaG = g.shpLambda1->pos(), primaB = b.shpLambda1->pos();
    g.AggiornaStatoEcu();
    b.VisulizzaBarraVariabili();
    EXPECT_FALSE(g.shpLambda1->isHidden());
    EXPECT_EQ(g.shpLambda1->pos(), primaG);
    EXPECT_EQ(g.LabelLambda1->text(), QStringLiteral("0.70"));
    EXPECT_FALSE(b.shpLambda1->isHidden());
    EXPECT_EQ(b.shpLambda1->pos(), primaB);
    EXPECT_EQ(b.TxtBarLam->text(), QStringLiteral("0.70"));
}

TEST_F(DashboardWindows, GaugeCursorMovesWithinItsScale) {
    FrmGenerale g;
    g.resize(800, 480);
    g.show();
    struct Caso { int32_t mv; int centro; };   // centre: 0 left end, 1 right end
    // The lower end and a value beneath it must give the same place. The cursor's centre stops one
    // cursor width inside the left edge, and a pixel is allowed for rounding.
    for (int32_t mv : {0, -100}) {
        Filtrato(el::TensioneLambda1) = mv;
        g.AggiornaStatoEcu();
        const int centro = g.shpLambda1->x() + g.shpLambda1->width() / 2;
        EXPECT_NEAR(centro, g.ImgLanda1->x() + g.shpLambda1->width(), 1) << mv;
    }
    // The same at the top of the 0 to 1000 scale: 4000 is held at the place of 1000, one cursor
    // width inside the right edge.
    for (int32_t mv : {1000, 4000}) {
        Filtrato(el::TensioneLambda1) = mv;
        g.AggiornaStatoEcu();
        const int centro = g.shpLambda1->x() + g.shpLambda1->width() / 2;
        EXPECT_NEAR(centro, g.ImgLanda1->x() + g.ImgLanda1->width() - g.shpLambda1->width(), 1) << mv;
    }
}

TEST_F(DashboardWindows, ProbeTypeOfTheFirstRecordHidesTheGauges) {
    FrmGenerale g;
    g.resize(800, 480);
    g.show();
    // Record 0 means no probe, which hides both gauges with their frames and captions, whatever
    // the two probe settings say.
    B3(el::TipoSonda) = 0;
    g.AggiornaStatoEcu();
    for (QWidget* w : std::initializer_list<QWidget*>{g.ShapeLambda1, g.ShapeLambda2, g.LabelLambda1, g.ImgLanda2,
                                                      g.shpBorder1, g.LabelDidaLambda2, g.shpLambda1, g.shpLambda2})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    B3(el::TipoSonda) = 1;
    // Switching off one probe is milder than having no type: its scale stays in view, only its
    // cursor goes and its text reads as not available. The second probe is unaffected.
    B11(el::ConfigSonda1) = 0;
    g.AggiornaStatoEcu();
    EXPECT_FALSE(g.ImgLanda1->isHidden());
    EXPECT_TRUE(g.shpLambda1->isHidden());
    EXPECT_FALSE(g.shpLambda2->isHidden());
    EXPECT_EQ(g.LabelLambda1->text(), NonDisponibile);
}

TEST_F(DashboardWindows, FuelCaptionIsRefittedWhenItChanges) {
    FrmGenerale g;
    g.resize(800, 480);
    g.show();
    // The captions are set by hand after construction, so the lengths compared do not depend on
    // the language loaded.
    g.Str_Petrol = QStringLiteral("P");
    g.Str_Gas = QStringLiteral("A much longer caption for the fuel in use");
    B2(el::CarburanteAttivo) = 0;
    g.AggiornaStatoEcu();
    const double corto = g.LblAlim->font().pointSizeF();
    B2(el::CarburanteAttivo) = 3;
    g.AggiornaStatoEcu();
    EXPECT_EQ(g.LblAlim->text(), g.Str_Gas);
    // The longer text has to fit the same label, so its font must come out smaller than the one
    // kept from the short caption.
    EXPECT_LT(g.LblAlim->font().pointSizeF(), corto);
}

// ---------------------------------------------------------------- status bar

TEST_F(DashboardWindows, StatusBarTimeBoxesShareTheirFontSize) {
    FrmBar b;
    b.resize(1100, 95);
    b.show();
    // The engine speed box serves as the reference for the normal size, to which both time boxes
    // must return once their times are available.
    const double rpm = b.TxtBarRpm->font().pointSizeF();
    B1(el::StatoEcu) = BitTempiNonDisponibili;
    b.VisulizzaBarraVariabili();
    EXPECT_EQ(b.TxtBarIpt->text(), b.TxtBarIGa->text());
    EXPECT_EQ(b.TxtBarIGa->font().pointSizeF(), b.TxtBarIpt->font().pointSizeF());
    B1(el::StatoEcu) = 0;
    b.VisulizzaBarraVariabili();
    EXPECT_EQ(b.TxtBarIpt->font().pointSizeF(), rpm);
    EXPECT_EQ(b.TxtBarIGa->font().pointSizeF(), rpm);
}

TEST_F(DashboardWindows, StatusBarLayoutIsTheSameAfterTwoResizes) {
    FrmBar b;
    b.resize(1100, 95);
    b.show();
    const QRect lam = b.TxtBarLam->geometry(), scala = b.ImgLanda1->geometry(), rpm = b.TxtBarRpm->geometry();
    // Goes away from the first size and back to it. A layout worked out from the previous one
    // would gather rounding errors and end up elsewhere.
    b.resize(1000, 95);
    b.resize(1100, 95);
    EXPECT_EQ(b.TxtBarLam->geometry(), lam);
    EXPECT_EQ(b.ImgLanda1->geometry(), scala);
    EXPECT_EQ(b.TxtBarRpm->geometry(), rpm);
    // QRect::bottom is the last row inside the rectangle, so the row below it is one more.
    EXPECT_EQ(b.TxtBarLam->y(), scala.bottom() + 1);   // the lambda box sits under its scale
}

TEST_F(DashboardWindows, StatusBarHighlightsTheFuelInUseAndShowsNothingLiveWithoutTheUnit) {
    FrmBar b;
    b.resize(1100, 95);
    b.show();
    B1(el::StatoEcu) = BitChiave;
    B1(el::Giri) = 800;
    B2(el::CarburanteAttivo) = 3;
    b.VisulizzaBarraVariabili();
    EXPECT_TRUE(b.LblBarIGa->autoFillBackground());
    EXPECT_FALSE(b.LblBarIpt->autoFillBackground());
    EXPECT_EQ(b.TxtBarRpm->text(), QStringLiteral("800"));

    // The table stays filled and RispostaStato stays 1, so the communication state alone must
    // blank the boxes and remove the highlight.
    ModMain::StatoComunicazione = StatoNonConnesso;
    b.VisulizzaBarraVariabili();
    EXPECT_FALSE(b.LblBarIGa->autoFillBackground());
    for (QLineEdit* t : {b.TxtBarRpm, b.TxtBarPre, b.TxtBarVac, b.TxtBarIpt, b.TxtBarIGa, b.TxtBarLam, b.TxtBarlTVa})
        EXPECT_EQ(t->text(), NonDisponibile) << t->objectName().toStdString();
    EXPECT_TRUE(b.shpLambda1->isHidden());
}
