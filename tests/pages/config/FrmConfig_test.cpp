// The configuration page driven from a filled block table: refresh, what each choice posts, the refusals,
// the level panel, the delay grid's steps and write, and the three panels.
#include "pages/config/FrmConfig.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "pages/config/ConfigLogic.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QGroupBox>
#include <QMouseEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

using namespace config;

namespace {

// Drives one FrmConfig against global state that SetUp fills by hand: tests put values into the
// block table, call a refresh or a handler, then read back the controls, the request left in
// ModMain::RichiestaPendente and the edits or frames prepared in ModBlck. No unit answers, so a
// posted request stays pending until the test clears or replaces it. Message boxes go to a
// presenter that records them and gives answer_.
class FrmConfigTest : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        // The path lies in a fresh temporary folder where no file is created, so the dictionary
        // stays empty; the level panel test counts on that for its " ()" item.
        Lingue.SetPathAttualeLingua(dir_.path() + QStringLiteral("/Dm3.con"));
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::RichiestaPendente = RicNessuna;
        ModBlck::Blocchi.assign(12, Blocco{});
        // B3 and B1 index without a bounds check, so each block needs room for the highest element
        // used, such as 39 for the pressure and 15 for the last delay.
        const int sizes[12] = {6, 50, 7, 48, 10, 10, 16, 10, 10, 10, 10, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
        B3(el::NumBobine) = 4;
        B3(el::NumCilindri) = 4;
        B3(el::FattoreGiri) = 1;
        // Stands for about 1498 rpm with 4 coils and 4 cylinders, shown as the 1500 item. The coil
        // and cylinder tests derive their expected thresholds from it.
        B3(el::SogliaGiriCommutazione) = 10013;
        B3(el::CodiceSensoreLivello) = 7;
        // Elements 28 to 31 become 200, 400, 600 and 800. The rising order matters: the bar tests
        // expect a clamp at the neighbour's 600.
        for (int i = 0; i < 4; ++i) B3(28 + i) = 200 + 200 * i;
        // Sets the length of the cylinder list: 8 gives eight items, with count n at index n - 1.
        ModBlck::Blocchi[BloccoProduzione].Val[el::NumMaxCilindri] = 8;
        // The number after the six thresholds is the code matched against element 25, and the next
        // one is the direction. The two sensors differ in direction so that both bar orders are
        // exercised.
        ModBlck::SensoriLivello = {SensoreLivello{"Tube", {10, 20, 30, 40, 50, 60}, 7, 1, 0},
                                   SensoreLivello{"Reserve", {1, 2, 3, 4, 5, 6}, 9, 0, 1}};
        // Each bracketed title is followed by its choices, and the tests select by position:
        // pressure index 2 is 1500, delay index 2 is 5 seconds.
        ModMain::RigheConfigScale = {"[Num Bobine]", "1|2|4|6|8", "[Rpm di commutazione]", "1000|1500|2000",
                                     "[Pressione di fine gas mbar]", "800|1000|1500", "[Ritardo commutazione s]",
                                     "1|2|5", "[Seconda Bancata]", "0|1|5", "[Temperatura di commutazione]", "20|30"};
        prompt::setPresenter([this](const prompt::Box& b) {
            boxes_.push_back(b);
            return answer_;
        });
        // Built only after the tables, scales and presenter are in place, so anything the
        // constructor reads or reports meets the prepared state.
        page_ = std::make_unique<FrmConfig>();
    }
    // The presenter holds a pointer to this fixture, and in one test a reference to a local too,
    // so it must not outlive the test.
    void TearDown() override { prompt::setPresenter({}); }

    // Returns a reference into the table itself: assigning through it plays the part of a value
    // read from the unit and posts nothing.
    static int32_t& B3(int i) { return ModBlck::Blocchi[BloccoConfigurazione].Val[static_cast<size_t>(i)]; }
    static int32_t& B1(int i) { return ModBlck::Blocchi[BloccoMisure].Val[static_cast<size_t>(i)]; }
    // Flattens the queued edits to {value, element, mask}, value first, so that a whole list can
    // be compared at once: {1500, 39, 0} puts 1500 in element 39.
    static std::vector<std::array<int32_t, 3>> Edits() {
        std::vector<std::array<int32_t, 3>> v;
        for (const Modifica& m : ModBlck::ModificheBlocco3) v.push_back({m.Valore, m.Indice, m.Maschera});
        return v;
    }

    QTemporaryDir dir_;
    std::vector<prompt::Box> boxes_;
    // Given to every box until a test changes it; the fuel test needs Yes and No.
    prompt::Answer answer_ = prompt::Answer::Ok;
    // Declared last and so destroyed first, while the members used by the presenter still exist.
    std::unique_ptr<FrmConfig> page_;
};

TEST_F(FrmConfigTest, RefreshShowsTheTableAndPostsNothing) {
    B3(el::PressioneFineGas) = 1000;
    // 2500 ms appears in the grid as "2", whole seconds with the rest dropped, yet must not select
    // the 2 second item, which stands for 2000 ms.
    ModBlck::Blocchi[BloccoRitardoCommutazione].Val[1] = 2500;
    page_->AggiornaSelezioni();
    EXPECT_EQ(page_->CmbNumBobine->currentIndex(), 2);
    EXPECT_EQ(page_->CmbSwtchRpm->currentIndex(), 1);
    EXPECT_EQ(page_->CmbSwtchBar->currentIndex(), 1);
    EXPECT_EQ(page_->CmbNumCilindri->count(), 8);
    EXPECT_EQ(page_->CmbNumCilindri->currentIndex(), 3);
    EXPECT_EQ(page_->GrdTemp->TextMatrix(1, 1), "2");
    EXPECT_EQ(page_->CmbSwtchRitardo->currentIndex(), -1);   // 2500 ms: no item writes it
    EXPECT_EQ(page_->CmbTipoAlim->count(), 2);
    // The refresh must leave this at zero, since a handler that finds it set posts nothing and
    // later choices would be lost.
    EXPECT_EQ(page_->InAggiornamento, 0);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    // A handler run inside the refresh writes nothing.
    page_->InAggiornamento = 1;
    page_->CmbSwtchBar_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

TEST_F(FrmConfigTest, ChoicesPostBlock3EditsAndASecondChoiceGoesBackToTheUnit) {
    page_->AggiornaSelezioni();
    // Remembers the index that comes from the stored threshold, which the refused second choice
    // has to return to.
    const int giri = page_->CmbSwtchRpm->currentIndex();
    page_->CmbSwtchBar->setCurrentIndex(2);
    page_->CmbSwtchBar_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
    EXPECT_EQ(Edits(), (std::vector<std::array<int32_t, 3>>{{1500, 39, 0}}));

    page_->CmbSwtchRpm->setCurrentIndex(0);
    page_->CmbSwtchRpm_Click();   // pending: the list belongs to the first request
    EXPECT_EQ(Edits(), (std::vector<std::array<int32_t, 3>>{{1500, 39, 0}}));
    EXPECT_EQ(page_->CmbSwtchRpm->currentIndex(), giri) << "the rpm the unit holds, not the choice it never got";
}

TEST_F(FrmConfigTest, CylinderChoiceIsRefusedWhileTheKeyIsOn) {
    page_->AggiornaSelezioni();
    // The key bit in the measurement block is what makes the handler refuse; clearing it further
    // down lets the same choice through.
    B1(el::StatoEcu) = BitChiave;
    page_->CmbNumCilindri->setCurrentIndex(5);
    int mostratoSottoIlBox = -1;
    // Replaces the fixture's presenter to sample the list while the box is up. Checking only after
    // the handler returns would not show whether the list went back before or after the message.
    prompt::setPresenter([this, &mostratoSottoIlBox](const prompt::Box& b) {
        mostratoSottoIlBox = page_->CmbNumCilindri->currentIndex();
        boxes_.push_back(b);
        return answer_;
    });
    page_->CmbNumCilindri_Click();
    EXPECT_EQ(mostratoSottoIlBox, 3) << "while the refusal is up the list shows the count the unit keeps";
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(page_->CmbNumCilindri->currentIndex(), 3);   // the stored count again

    B1(el::StatoEcu) = 0;
    page_->CmbNumCilindri->setCurrentIndex(5);
    page_->CmbNumCilindri_Click();
    // A cylinder change goes out as a prepared block and a sequence, not as single edits, because
    // the count and the changeover threshold must change together.
    EXPECT_EQ(ModMain::RichiestaPendente, RicSequenzaBlocco3);
    EXPECT_EQ(ModBlck::Blocco3Preparato.Val[1], 6);
    // The threshold falls as cylinders rise: 10013 * 4 / 6 = 6675.3, cut to 6675.
    EXPECT_EQ(ModBlck::Blocco3Preparato.Val[3], 6675);   // the rpm the list shows, 1500, for 6 cylinders
    EXPECT_EQ(ModBlck::SequenzaModo, 3);
    EXPECT_EQ(ModBlck::SequenzaIndice, 6);
    EXPECT_EQ(ModBlck::SequenzaTipo, 2);
}

TEST_F(FrmConfigTest, FuelChangeNeedsConfirmation) {
    page_->AggiornaSelezioni();
    // Each row gives the answer to the box, the request already pending and the one expected
    // afterwards. A Yes is not enough by itself: a pending write keeps its place.
    struct Caso {
        prompt::Answer risposta;
        int32_t pendente;
        int32_t atteso;
    } casi[] = {{prompt::Answer::No, RicNessuna, RicNessuna},
                {prompt::Answer::Yes, RicNessuna, RicAlimentazioneCng},
                {prompt::Answer::Yes, RicLeggiBlocco3, RicAlimentazioneCng},   // a read gives way
                {prompt::Answer::Yes, RicScriviBlocco6, RicScriviBlocco6}};    // another change keeps the slot
    for (const Caso& c : casi) {
        answer_ = c.risposta;
        ModMain::RichiestaPendente = c.pendente;
        page_->CmbTipoAlim->setCurrentIndex(1);
        page_->CmbTipoAlim_Click();
        EXPECT_EQ(ModMain::RichiestaPendente, c.atteso);
        // When the change is not posted, by a No or by a busy slot, the list must return to the
        // fuel held in the table.
        if (c.atteso != RicAlimentazioneCng) { EXPECT_EQ(page_->CmbTipoAlim->currentIndex(), 0); }
    }
}

TEST_F(FrmConfigTest, LevelPanelUnconnectedWritesTheTable) {
    page_->SelezionaSensoreLivello();
    EXPECT_TRUE(boxes_.empty());
    EXPECT_EQ(page_->CmbTipoLev->currentIndex(), 0);
    EXPECT_EQ(page_->CmbTipoLev->itemText(1), " ()");   // empty dictionary: reserve name and fuel texts
    page_->CaricaSoglieLivello();
    // With direction 1 bar i shows element 28 + i, so bar 1 has 400. The label converts at 5 V
    // over 1024 steps: 600 * 5 / 1024 = 2.93.
    EXPECT_EQ(page_->HScrLevel[1]->value(), 400);
    EXPECT_EQ(page_->LblLevelVal[2]->text(), "2.93");

    // Without a connection the choice goes straight into the table: the sensor's code to element
    // 25 and its thresholds from element 28, where the second of its six numbers lands.
    ModMain::StatoComunicazione = StatoScollegato;
    page_->CmbTipoLev->setCurrentIndex(1);
    page_->CmbTipoLev_Click();
    EXPECT_EQ(B3(25), 9);
    EXPECT_EQ(B3(28), 2);
    EXPECT_EQ(page_->HScrLevel[3]->value(), 2);   // direction 0: el. 28 on the bottom bar
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna) << "nothing is posted for a unit that is not there";

    // An unknown sensor code is reported.
    B3(25) = 99;
    // Code 99 belongs to neither sensor, so one box is shown and the list is left without a
    // selection.
    page_->SelezionaSensoreLivello();
    EXPECT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(page_->CmbTipoLev->currentIndex(), -1);
}

TEST_F(FrmConfigTest, LevelBarIsClampedAndPosted) {
    page_->SelezionaSensoreLivello();
    page_->CaricaSoglieLivello();
    // 700 passes bar 2, which stands at 600. The handler pulls the bar back to 600, so equal
    // neighbours are allowed, and posts the corrected value.
    page_->HScrLevel[1]->setValue(700);   // raises the change handler
    EXPECT_EQ(page_->HScrLevel[1]->value(), 600);
    EXPECT_EQ(Edits(), (std::vector<std::array<int32_t, 3>>{{600, 29, 0}}));
    EXPECT_EQ(page_->LblLevelVal[1]->text(), "2.93");
    EXPECT_EQ(B3(29), 400);   // the table is changed only by the write
}

// A bar is kept between its neighbours as the unit holds them: a neighbour left showing a threshold the
// unit never got does not let the moved bar past the unit's own.
TEST_F(FrmConfigTest, ALevelBarKeepsItsOrderAgainstTheUnitsThresholds) {
    page_->SelezionaSensoreLivello();
    page_->CaricaSoglieLivello();
    {
        // Without the blocker this change would run the handler and post an edit, instead of only
        // making the bar show a value the unit lacks.
        const QSignalBlocker zitto(page_->HScrLevel[2]);
        page_->HScrLevel[2]->setValue(900);   // the unit holds 600 there
    }
    // 850 would fit under the 900 on display; only the stored 600 explains the clamp.
    page_->HScrLevel[1]->setValue(850);
    EXPECT_EQ(page_->HScrLevel[1]->value(), 600);
    EXPECT_EQ(Edits(), (std::vector<std::array<int32_t, 3>>{{600, 29, 0}}));
}

// A coil count keeps the changeover rpm the unit holds (1500: threshold 10013), also when the rpm list
// shows another item that was never stored.
TEST_F(FrmConfigTest, ACoilChangeKeepsTheRpmTheUnitHolds) {
    page_->AggiornaSelezioni();
    {
        const QSignalBlocker zitto(page_->CmbSwtchRpm);
        page_->CmbSwtchRpm->setCurrentIndex(2);   // 2000
    }
    page_->CmbNumBobine->setCurrentIndex(1);   // 2 coils
    // Both edits are needed, since the threshold depends on the coil count. Taking the 2000 on
    // display would give 7 500 000 / 2000 = 3750 instead of 5006.
    page_->CmbNumBobine_Click();
    EXPECT_EQ(Edits(), (std::vector<std::array<int32_t, 3>>{{2, 0, 0}, {5006, 3, 0}}));   // 7 500 000 / 1498
}

TEST_F(FrmConfigTest, LiveLevelVoltages) {
    B1(el::LivelloFiltrato) = 64;
    B1(el::LivelloImmediato) = 1023;
    ModPipe::RispostaStato = 1;   // the unit answers: the levels are live
    page_->CaricaLivelliAttuale();
    // With the key off the filtered level is dashed out, while the unfiltered one is still shown:
    // 1023 * 5 / 1024 = 4.995.
    EXPECT_EQ(page_->LblSensValFiltrato->text(), "- - -");
    EXPECT_EQ(page_->LblSensValNoFiltrato->text(), " 4.995");
    B1(el::StatoEcu) = BitChiave;
    page_->CaricaLivelliAttuale();
    // 64 * 5 / 1024 = 0.3125, printed with three decimals.
    EXPECT_EQ(page_->LblSensValFiltrato->text(), " 0.312");
    // The fixture does not reset this global, so the test puts it back for those that follow.
    ModPipe::RispostaStato = 0;
}

// A refresh of the page (after each write of the delay grid, or a read of block 3) leaves the delay grid's
// current cell marked while the grid has the keyboard, and no cell marked once the keyboard is elsewhere.
TEST_F(FrmConfigTest, TheDelayGridKeepsItsMarkThroughARefreshWhileItHasTheKeyboard) {
    page_->AggiornaSelezioni();
    // Keyboard focus is only granted in a shown, active window, and the grid's panel starts
    // hidden, so both are shown before clicking.
    page_->show();
    page_->activateWindow();
    page_->FrmHiddenConfig->show();
    QApplication::processEvents();
    FlexGrid* g = page_->GrdTemp;
    const QPoint at = g->cellRect(1, 3).center();
    QMouseEvent giu(QEvent::MouseButtonPress, at, g->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QMouseEvent su(QEvent::MouseButtonRelease, at, g->mapToGlobal(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(g, &giu);
    QApplication::sendEvent(g, &su);
    ASSERT_TRUE(g->hasFocus());
    ASSERT_EQ(g->Row(), 1);
    ASSERT_EQ(g->Col(), 3);
    ASSERT_EQ(g->CellBackColor(), 0x00FFFFu);
    const struct {
        const char* nome;
        QWidget* tastiera;
        uint32_t colore;
    } casi[] = {{"the keyboard on the grid", g, 0x00FFFF}, {"the keyboard on a list", page_->CmbNumCilindri, 0}};
    for (const auto& k : casi) {
        k.tastiera->setFocus();
        // Lets pending focus events run first, so that the refresh sees where the keyboard now is.
        QApplication::processEvents();
        page_->AggiornaSelezioni();
        EXPECT_EQ(g->CellBackColor(), k.colore) << k.nome;
    }
}

TEST_F(FrmConfigTest, DelayListSetsEveryDelayAndWritesBlock6) {
    page_->AggiornaSelezioni();
    page_->CmbSwtchRitardo->setCurrentIndex(2);
    page_->CmbSwtchRitardo_Click();
    for (int k = 1; k <= 8; ++k) EXPECT_EQ(page_->GrdTemp->TextMatrix(1, k), "5");
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco6);
    // The frame for block 6 is compared only after the hand-over, the step that takes the waiting
    // edit.
    ModMain::HandOverEdit(RicScriviBlocco6);
    Blocco atteso = ModBlck::Blocchi[BloccoRitardoCommutazione];
    // Delays sit in the odd elements, 1 to 15, in milliseconds; the even ones must go out as the
    // table has them.
    for (int k = 0; k < 8; ++k) atteso.Val[2 * k + 1] = 5000;
    EXPECT_EQ(ModBlck::TramaBlocco6, TramaScriviBlocco6(atteso));
}

TEST_F(FrmConfigTest, HeldStepKeyStepsUntilReleasedThenWritesOnce) {
    page_->AggiornaSelezioni();
    page_->GrdTemp->setRow(1);
    page_->GrdTemp->setCol(1);
    page_->GrdTemp->setTextMatrix(1, 1, "178");
    // Queued beforehand because GrdTemp_KeyDown does not return until the key is released: it lets
    // events run while it waits, and this release arrives there.
    QTimer::singleShot(0, [this] { page_->GrdTemp_KeyUp(); });
    page_->GrdTemp_KeyDown(120, 1);
    EXPECT_EQ(page_->GrdTemp->TextMatrix(1, 1), "180");
    EXPECT_FALSE(page_->TastoPremuto.held());
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco6);

    // The page redrawn from the unit while a key is held (after another request): the step stays in view
    // and goes with the write posted at the release.
    ModMain::RichiestaPendente = RicNessuna;
    page_->GrdTemp->setTextMatrix(1, 1, "7");
    // The table still holds 0 for this delay, so a refresh that simply redrew the grid would wipe
    // out the step from 7 to 8.
    QTimer::singleShot(0, [this] {
        page_->AggiornaSelezioni();
        page_->GrdTemp_KeyUp();
    });
    page_->GrdTemp_KeyDown(120, 0);
    page_->AggiornaSelezioni();   // again, the write still waiting
    EXPECT_EQ(page_->GrdTemp->TextMatrix(1, 1), "8");
    ModMain::HandOverEdit(RicScriviBlocco6);
    Blocco atteso = ModBlck::Blocchi[BloccoRitardoCommutazione];
    // Only the first delay differs from the table, 8 seconds as 8000 ms. The earlier 180 never
    // reached the table, so it must not appear.
    atteso.Val[1] = 8000;
    EXPECT_EQ(ModBlck::TramaBlocco6, TramaScriviBlocco6(atteso));

    // Other keys do nothing.
    ModMain::RichiestaPendente = RicNessuna;
    page_->GrdTemp_KeyDown(16, 1);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(page_->GrdTemp->TextMatrix(1, 1), "8");
}

TEST_F(FrmConfigTest, PanelsShareOneArea) {
    FrmConfig& p = *page_;
    // Uses isHidden because the page itself is not shown: isVisible would be false for every
    // panel, open or not. The last two flags tell which button has its spanner in the off state.
    const auto stato = [&] {
        return std::array<bool, 5>{!p.FrmLivello->isHidden(), !p.FrmFineGas->isHidden(), !p.FrmHiddenConfig->isHidden(),
                                   p.MostraSpannerOff(p.CmdLivelloPannello), p.MostraSpannerOff(p.CmdSensPressPannello)};
    };
    using S = std::array<bool, 5>;
    EXPECT_EQ(stato(), (S{false, false, false, false, false}));
    // 7 means all three modifiers together. The chord toggles the delay grid and, like the
    // buttons, closes whichever panel was open.
    p.Form_KeyUp('J', 7);
    EXPECT_EQ(stato(), (S{false, false, true, false, false}));
    p.CmdLivelloPannello_Click();
    EXPECT_EQ(stato(), (S{true, false, false, true, false}));
    p.CmdSensPressPannello_Click();
    EXPECT_EQ(stato(), (S{false, true, false, false, true}));
    p.Form_KeyUp('J', 3);   // two modifiers only
    p.Form_KeyUp('K', 7);   // another letter
    EXPECT_EQ(stato(), (S{false, true, false, false, true}));
    p.Form_KeyUp('J', 7);
    EXPECT_EQ(stato(), (S{false, false, true, false, false}));
    p.Form_KeyUp('J', 7);
    EXPECT_EQ(stato(), (S{false, false, false, false, false}));
    // The same button twice opens its panel and closes it again, its spanner going back as well.
    p.CmdSensPressPannello_Click();
    p.CmdSensPressPannello_Click();
    EXPECT_EQ(stato(), (S{false, false, false, false, false}));
}

TEST_F(FrmConfigTest, TheDelayGridChordActsOnceWhenReallyLetGo) {
    const auto tutti = Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier;
    QWidget* lista = page_->CmbSwtchRpm;   // the page previews its controls' keys
    // Sends the event to a list rather than the page, the way a real key reaches the control with
    // focus; the last argument marks it as auto-repeated.
    const auto invia = [&](QEvent::Type t, bool ripetuto) {
        QKeyEvent e(t, Qt::Key_J, tutti, 44, 0, 0, QString(), ripetuto);
        QApplication::sendEvent(lista, &e);
    };
    struct Caso { const char* what; std::vector<std::pair<QEvent::Type, bool>> eventi; bool aperto; };
    const Caso casi[] = {
        {"a release whose press the page did not see", {{QEvent::KeyRelease, false}}, false},
        {"held: auto-repeated pairs, then the release", {{QEvent::KeyPress, false}, {QEvent::KeyRelease, true},
          {QEvent::KeyPress, true}, {QEvent::KeyRelease, true}, {QEvent::KeyPress, true}, {QEvent::KeyRelease, false}},
         true},
        {"pressed and let go again", {{QEvent::KeyPress, false}, {QEvent::KeyRelease, false}}, false},
    };
    // The cases share one page and their order counts: the held chord leaves the grid open, and
    // the next press and release must close it.
    for (const Caso& c : casi) {
        for (const auto& [tipo, ripetuto] : c.eventi) invia(tipo, ripetuto);
        EXPECT_EQ(!page_->FrmHiddenConfig->isHidden(), c.aperto) << c.what;
    }
}

TEST_F(FrmConfigTest, LayoutKeepsEveryControlInsideThePage) {
    page_->resize(11325 / 15, 5880 / 15);
    // Called directly because Qt holds back the resize event of a widget that is not shown. The
    // size is 755 by 392 pixels.
    page_->Form_Resize();
    for (QWidget* w : {static_cast<QWidget*>(page_->FrmCommutazione), static_cast<QWidget*>(page_->FrmSensoristica),
                       static_cast<QWidget*>(page_->FrmLivello)})
        EXPECT_TRUE(page_->rect().contains(w->geometry())) << w->objectName().toStdString();
    // Only direct children are checked, since a widget's geometry is relative to its own parent.
    for (QWidget* w : page_->FrmCommutazione->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        EXPECT_TRUE(page_->FrmCommutazione->rect().contains(w->geometry())) << w->objectName().toStdString();
    // These two lists are meant to occupy the same place, so an overlap here is expected.
    EXPECT_EQ(page_->CmbDissuasore->geometry(), page_->CmbSogliaMaxPw->geometry());
}

}  // namespace
