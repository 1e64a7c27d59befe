// The lambda page and its value dialog driven as the events would: refresh from the block table,
// the edits and requests each control posts, the guards, the step keys, the dialog and the marker.
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/FrmEnterValueLambda.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include "ui/Geometry.h"
#include "ui/PictureBox.h"
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

using namespace lambda;

namespace {

// Compares value, element index and bit mask, so an edit aimed at the right element but carrying
// the wrong mask still fails a test.
bool Uguale(const Modifica& a, const Modifica& b) {
    return a.Valore == b.Valore && a.Indice == b.Indice && a.Maschera == b.Maschera;
}

// Builds a page over block tables filled by hand. The tests call the page's handlers directly or
// send Qt events, then read the edit lists and the pending request instead of talking to a unit.
class LambdaPage : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ModMain::RichiestaPendente = ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
        ModMain::ForgetWaitingEdits();
        // The delay list is filled from the line after its header, here 0.5, 1 and 2 seconds. The
        // "[Other]" pair in front makes the page search for the header instead of taking the first
        // line.
        ModMain::RigheConfigScale = {"[Other]", "1|2", "[Ritardo attivazione Emulaz s]", "0.5|1|2"};
        ModBlck::Blocchi.assign(12, Blocco{});
        // The last block needs 71 elements: 0 to 11 hold the rpm axis, 12 to 15 the pressure axis,
        // 16 to 63 the map, 64 the delay in ms, 65 to 68 the levels, 69 and 70 the two probe
        // lists.
        const int sizes[12] = {6, 50, 7, 43, 10, 10, 10, 10, 10, 10, 10, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
        ModBlck::SondeLambda.clear();
        const int livelli[7][2] = {{800, 200}, {800, 200}, {800, 200}, {800, 200}, {1400, 1000}, {4000, 1000}, {4000, 1000}};
        for (int i = 0; i < 7; ++i) {
            SondaLambda s;
            s.Nome = QStringLiteral("probe %1").arg(i);
            s.Codice = i;
            s.AltoAnte = s.AltoPost = livelli[i][0];
            s.BassoAnte = s.BassoPost = livelli[i][1];
            ModBlck::SondeLambda.push_back(s);
        }
        // An empty edit list is not a list of size zero: it holds one entry with a negative index.
        // That is why the tests below expect size 1 and a negative Indice where nothing was
        // queued.
        ModBlck::ModificheBlocco2 = ModBlck::ModificheBlocco3 = ModBlck::ModificheBlocco11 = ModBlck::ListaVuota();
        // Messages are recorded and answered with Ok at once, so a refused value cannot stop the
        // test on a modal box.
        prompt::setPresenter([this](const prompt::Box& b) {
            boxes.push_back(b.text);
            return prompt::Answer::Ok;
        });
        // A unit with the emulation on, probe type 2, levels 0.78/0.17, axes 1000..12000 rpm and 250..1000 mbar.
        B3(38) = 2;
        B2(2) = 0x10;
        for (int c = 0; c < 12; ++c) B11(c) = 1000 * (c + 1);
        for (int r = 0; r < 4; ++r) B11(12 + r) = 250 * (r + 1);
        for (int e = 16; e < 64; ++e) B11(e) = 24;
        B11(64) = 1000;
        B11(65) = B11(67) = 40;
        B11(66) = B11(68) = 9;
        B11(69) = 1;
        B11(70) = 1;
        // The page is built only now because its construction and first refresh read the tables
        // filled above. Changing a table later in a test has no effect on the controls until
        // AggiornaSelezioni runs.
        page = std::make_unique<FrmConfLambda>();
        page->Beep = [this](int f, int ms) { beeps.push_back({f, ms}); };
        page->resize(800, 500);
        page->AggiornaSelezioni();
    }
    // The presenter captures the fixture, so it has to be removed before the fixture goes. The
    // pending request and the waiting edits are globals and would otherwise carry over into the
    // next test.
    void TearDown() override {
        prompt::setPresenter({});
        ModMain::RichiestaPendente = RicNessuna;
        ModMain::ForgetWaitingEdits();
    }

    // What the dispatcher hands over to the block's writer right before it runs the request posted.
    static void Consegna() { ModMain::HandOverEdit(ModMain::RichiestaPendente); }

    // These accessors return references into the shared block table, so a test can set what the
    // unit reports by assigning to them.
    static int32_t& B1(int i) { return ModBlck::Blocchi[BloccoMisure].Val[i]; }
    static int32_t& B2(int i) { return ModBlck::Blocchi[BloccoStato].Val[i]; }
    static int32_t& B3(int i) { return ModBlck::Blocchi[BloccoConfigurazione].Val[i]; }
    static int32_t& B11(int i) { return ModBlck::Blocchi[BloccoEmulazioneLambda].Val[i]; }
    // The next key release of a hold, delivered from inside the hold's wait.
    void RilasciaDurante() {
        // The zero timer fires only once an event loop runs, which happens inside the key
        // handler's wait. It must therefore be armed before the key call, once per hold; armed
        // afterwards, the handler would have nothing to end its wait. With the page as context,
        // the timer dies with it.
        QTimer::singleShot(0, page.get(), [this] { page->TastoPremuto.release(); });
    }

    // The page in front, connected to a unit working at 2500 rpm and 900 mbar: the marker shows on the
    // map's cell at column 1 (2000 rpm), row 2 (750 mbar).
    void InFrontWithTheWorkingPoint() {
        ModMain::StatoComunicazione = StatoConnesso;
        ModPipe::RispostaStato = 1;
        B1(32) = 2500;
        B1(46) = 900;
        page->show();
        page->activateWindow();
        // Lets the show and activation events be delivered, since focus and visibility checks
        // depend on them.
        QApplication::processEvents();
    }
    // The colour painted in each cell of a grid, read at a corner clear of its text.
    using Dipinto = std::array<std::array<uint32_t, NumColonne>, NumRighe>;
    // Samples three pixels in from the corner of a cell, which avoids both the grid line and the
    // text. The numbers carry red in the low byte, so yellow, QColor(255, 255, 0), reads as
    // 0xFFFF.
    static Dipinto Dipinge(FlexGrid* g) {
        const QImage foto = g->grab().toImage();
        Dipinto d{};
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c)
                d[r][c] = geom::number(foto.pixelColor(g->cellRect(r, c).topLeft() + QPoint(3, 3)));
        return d;
    }

    std::unique_ptr<FrmConfLambda> page;
    std::vector<QString> boxes;
    std::vector<std::pair<int, int>> beeps;
};

// The texts follow from counts of 19.6 mV cut to two decimals: 40 counts are 784 mV, shown as
// 0.78; 9 are 176.4 mV, shown as 0.17; 24 are 470.4 mV, shown as 0.47.
TEST_F(LambdaPage, RefreshShowsTheBlockAndPostsNothing) {
    EXPECT_EQ(page->CmbSondaSel->currentIndex(), 2);
    EXPECT_EQ(page->CmbAbilEmula->currentIndex(), 1);
    // Element 64 holds 1000 ms, which selects the item "1" written in seconds.
    EXPECT_EQ(page->CmbRitardo->currentText(), "1");
    EXPECT_EQ(page->CmbSonda1->currentIndex(), 1);
    EXPECT_EQ(page->TxtEmulLevAltoAnte->text(), "0.78");
    EXPECT_EQ(page->TxtEmulLevBassoPost->text(), "0.17");
    EXPECT_EQ(page->GrdRpm->TextMatrix(0, 11), "12000");
    EXPECT_EQ(page->GrdBar->TextMatrix(3, 0), "1000");
    EXPECT_EQ(page->GrdEmul->TextMatrix(3, 11), "0.47");
    EXPECT_EQ(page->GrdEmulTag, "0");
    EXPECT_TRUE(page->TxtEmulLevAltoAnte->isEnabled());
    EXPECT_TRUE(page->CmbRitardo->isEnabled());
    // The refresh guard must be back at zero, or later edits by the user would be taken for part
    // of a refresh and dropped.
    EXPECT_EQ(page->InAggiornamento, 0);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(ModBlck::ModificheBlocco11.size(), 1u);
}

TEST_F(LambdaPage, RefreshDisablesByProbeAndEmulation) {
    // With type 5 the front levels are locked while the rear ones and the map stay editable, and
    // the map switches from volts to signed offsets.
    B3(38) = 5;
    // The probe lists have three items, 0 to 2. A stored 3 matches none, so the list must show no
    // selection instead of a wrong item.
    B11(69) = 3;
    B11(70) = 0;
    page->AggiornaSelezioni();
    EXPECT_FALSE(page->TxtEmulLevAltoAnte->isEnabled());
    EXPECT_FALSE(page->TxtEmulLevBassoAnte->isEnabled());
    EXPECT_TRUE(page->TxtEmulLevAltoPost->isEnabled());
    EXPECT_TRUE(page->GrdEmul->isEnabled());
    EXPECT_EQ(page->GrdEmulTag, "1");
    // Offsets are shown relative to 127, so the stored 24 appears as 24 - 127 = -103.
    EXPECT_EQ(page->GrdEmul->TextMatrix(0, 0), "-103");
    EXPECT_EQ(page->CmbSonda1->currentIndex(), -1);
    EXPECT_EQ(page->CmbSonda2->currentIndex(), 0);
    // Clears bit 0x10, the emulation switch. The controls below are then locked whatever the probe
    // type.
    B2(2) = 0;
    page->AggiornaSelezioni();
    for (QWidget* w : std::initializer_list<QWidget*>{page->TxtEmulLevAltoPost, page->TxtEmulLevBassoPost, page->GrdEmul,
                                                      page->GrdRpm, page->GrdBar, page->CmbRitardo})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    EXPECT_EQ(page->CmbAbilEmula->currentIndex(), 0);
}

TEST_F(LambdaPage, CombosPostTheirEdits) {
    // One row per list: the control, the item to choose, the edit list that should receive the
    // result, the edit itself and the request posted. Pointers to members let one loop drive the
    // different controls.
    struct Caso {
        QComboBox* FrmConfLambda::*combo;
        int indice;
        ListaModifiche* lista;
        Modifica attesa;
        int richiesta;
    };
    // Switching the emulation off changes one bit of a shared element, hence the mask 0x10 with
    // value 0. The other edits replace a whole element and carry mask 0; the delay item "2" is
    // sent as 2000 ms.
    const Caso casi[] = {
        {&FrmConfLambda::CmbAbilEmula, 0, &ModBlck::ModificheBlocco2, {0, 2, 0x10}, RicScriviBlocco2},
        {&FrmConfLambda::CmbRitardo, 2, &ModBlck::ModificheBlocco11, {2000, 64, 0}, RicScriviEmulazione},
        {&FrmConfLambda::CmbSonda1, 2, &ModBlck::ModificheBlocco11, {2, 69, 0}, RicScriviEmulazione},
        {&FrmConfLambda::CmbSonda2, 0, &ModBlck::ModificheBlocco11, {0, 70, 0}, RicScriviEmulazione},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE((page.get()->*c.combo)->objectName().toStdString());
        // The previous round left its request pending, and the page refuses new edits while one
        // is. Without this reset only the first row would post.
        ModMain::RichiestaPendente = RicNessuna;
        (page.get()->*c.combo)->setCurrentIndex(c.indice);
        Consegna();
        // Size 1 also proves that an edit replaces the former content: three rows use the block 11
        // list and none of them adds to what the last one left.
        ASSERT_EQ(c.lista->size(), 1u);
        EXPECT_TRUE(Uguale((*c.lista)[0], c.attesa));
        EXPECT_EQ(ModMain::RichiestaPendente, c.richiesta);
    }
}

TEST_F(LambdaPage, ProbeChoiceQueuesTypeLevelsAndMap) {
    // setCurrentIndex signals only when the index changes, so the unit is first put on type 1 to
    // make the choice of type 2 a real change.
    B3(38) = 1;
    page->AggiornaSelezioni();
    page->CmbSondaSel->setCurrentIndex(2);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3Emulazione);
    ASSERT_EQ(ModBlck::ModificheBlocco3.size(), 1u);
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco3[0], {2, 38, 0}));
    // 52 entries are four levels followed by the 48 map cells. Entry 4 is thus element 16, the
    // first cell, and entry 51 is element 63, the last.
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 52u);
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[51], {24, 63, 0}));
    EXPECT_EQ(page->GrdEmulTag, "0");
    ModMain::RichiestaPendente = RicNessuna;
    page->CmbSondaSel->setCurrentIndex(5);
    EXPECT_EQ(page->GrdEmulTag, "1");
    // Type 5 takes an offset map, whose neutral count is 127, so the default map displays zero
    // offsets.
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[4], {127, 16, 0}));
}

TEST_F(LambdaPage, ProbeChoiceWithoutDefaultsWritesNothing) {
    ModBlck::SondeLambda.erase(ModBlck::SondeLambda.begin() + 6);
    // Refilling leaves the lists without a selection; the refresh after it selects the unit's type
    // 2 again, which is what the refused choice must fall back to.
    page->RiempiCmbSwtch(ModMain::RigheConfigScale);
    page->AggiornaSelezioni();
    // The code is changed after the list was filled, so the item can still be chosen while the
    // lookup of its defaults fails.
    ModBlck::SondeLambda[5].Codice = 9;   // position 5 has no record of code 5 any more
    page->CmbSondaSel->setCurrentIndex(5);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(ModBlck::ModificheBlocco3.size(), 1u);
    // The negative index marks the list as still empty: the probe type must not be queued alone,
    // without the levels and map that belong to it.
    EXPECT_LT(ModBlck::ModificheBlocco3[0].Indice, 0);
    EXPECT_EQ(page->CmbSondaSel->currentIndex(), 2);   // back to the unit's type
}

TEST_F(LambdaPage, NothingIsPostedWhileARequestIsPendingOrDuringRefresh) {
    // Any other request will do here. The page must not replace it, since the edits queued for it
    // would then be written under the wrong request or lost.
    ModMain::RichiestaPendente = RicScriviBlocco5;
    page->CmbSondaSel->setCurrentIndex(4);
    page->CmbAbilEmula->setCurrentIndex(0);
    page->CmbSonda1->setCurrentIndex(0);
    // No release is armed for this key, so the guard has to return before the hold's wait begins.
    page->GrdRpm_KeyDown(107, 0);
    page->TxtEmulLevAltoAnte->setText("0.5");
    page->Livello_KeyUp(page->TxtEmulLevAltoAnte, 13);
    bool mostrato = false;
    // Replaces the modal dialog with a flag, so that a guard that fails shows up as a failed check
    // and not as a test stuck in a dialog.
    page->MostraDialogoValore = [&] { mostrato = true; };
    page->GrdEmul_KeyUp(13);
    EXPECT_FALSE(mostrato);
    // A refusal by the guard is silent, unlike a cancelled dialog, which beeps.
    EXPECT_TRUE(beeps.empty());
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco5);
    for (const auto* l : {&ModBlck::ModificheBlocco2, &ModBlck::ModificheBlocco3, &ModBlck::ModificheBlocco11}) {
        ASSERT_EQ(l->size(), 1u);
        EXPECT_LT((*l)[0].Indice, 0);
    }
    EXPECT_EQ(page->GrdRpm->TextMatrix(0, 0), "1000");
}

// Filling a list moves its index and so raises the same signals as a choice by the user; the guard
// has to swallow them.
TEST_F(LambdaPage, FillingTheListsPostsNothingAndLeavesNoSelection) {
    page->RiempiCmbSwtch(ModMain::RigheConfigScale);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(page->CmbRitardo->count(), 3);
    EXPECT_EQ(page->CmbSondaSel->count(), 7);
    EXPECT_EQ(page->CmbSondaSel->itemText(1), "probe 1");
    for (QComboBox* c : {page->CmbSondaSel, page->CmbSonda1, page->CmbSonda2, page->CmbAbilEmula, page->CmbRitardo})
        EXPECT_EQ(c->currentIndex(), -1);
    // A delay header on the last line is reported and the rest is still filled.
    page->RiempiCmbSwtch({"[Ritardo attivazione Emulaz s]"});
    // Here the header is the last line, so no line with items follows it. The page must report
    // that instead of reading past the end.
    EXPECT_EQ(boxes.size(), 1u);
    EXPECT_EQ(page->CmbSonda2->count(), 3);
}

TEST_F(LambdaPage, ConfirmedLevelIsRoundedCheckedAndSent) {
    QLineEdit* box = page->TxtEmulLevAltoAnte;
    // Taking the focus records the value to go back to, so it comes before any typing, as it would
    // with real events.
    page->Livello_GotFocus(box);
    box->setText("0,456");
    // A key other than Enter only normalises the decimal separator, here a comma into the
    // configured point. Nothing is checked or posted yet.
    page->Livello_KeyUp(box, 'A');
    EXPECT_EQ(box->text(), "0.456");
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    page->Livello_KeyUp(box, 13);
    // The level is brought to what the unit can hold: 456 mV / 19.6 is 23.27, so 23 counts, which
    // is 450.8 mV and is shown as 0.45.
    EXPECT_EQ(box->text(), "0.45");
    Consegna();
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 1u);
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[0], {23, 65, 0}));
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
    // The confirmed value becomes the one to restore, so that leaving the box after a later
    // abandoned edit does not bring back the level before this one.
    EXPECT_DOUBLE_EQ(page->ValorePrecedente, 0.45);
}

// A level keeps its order against its partner as the unit holds it, not against a value typed into the
// partner's box and never confirmed.
TEST_F(LambdaPage, ALevelIsCheckedAgainstThePartnerTheUnitHolds) {
    page->TxtEmulLevBassoAnte->setText("0.9");   // typed, no Enter: the unit keeps 9 counts (0.18 V)
    QLineEdit* box = page->TxtEmulLevAltoAnte;
    page->Livello_GotFocus(box);
    box->setText("0.5");
    page->Livello_KeyUp(box, 13);
    Consegna();
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 1u);
    EXPECT_EQ(ModBlck::ModificheBlocco11[0].Indice, 65);
    // 500 mV / 19.6 is about 25.5 counts, while 0.9 V would give 46. The limit of 30 tells the two
    // apart without depending on the rounding.
    EXPECT_LT(ModBlck::ModificheBlocco11[0].Valore, 30) << "0.5 V written, not raised to the box's 0.9 V";
}

TEST_F(LambdaPage, RefusedAndAbandonedLevelsRestoreThePreviousValue) {
    QLineEdit* box = page->TxtEmulLevBassoAnte;
    page->Livello_GotFocus(box);
    box->setText("x");
    page->Livello_KeyUp(box, 13);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "***Inserire un numero!");
    // The refusal also puts the old text back, so the box does not keep showing something the unit
    // does not hold.
    EXPECT_EQ(box->text(), "0.17");
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    box->setText("0.3");
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 0));
    // Leaving the box without Enter abandons the edit: text and white background return and no
    // request is posted.
    page->Livello_LostFocus(box);
    EXPECT_EQ(box->text(), "0.17");
    EXPECT_EQ(box->palette().color(QPalette::Base), QColor(255, 255, 255));
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

TEST_F(LambdaPage, AxisKeyStepsTheBreakpointAndSendsTheWholeAxis) {
    page->GrdRpm->setCol(1);
    // Armed before the key call, because GrdRpm_KeyDown does not return until the key is released.
    RilasciaDurante();
    page->GrdRpm_KeyDown(107, 0);
    EXPECT_EQ(page->GrdRpm->TextMatrix(0, 1), "2100");
    Consegna();
    // One step on one breakpoint sends the whole axis: twelve entries for elements 0 to 11, with
    // the untouched ones at their present value, such as 12000 in the last.
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 12u);
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[1], {2100, 1, 0}));
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[11], {12000, 11, 0}));
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
    // Shift: stopped at the next breakpoint.
    ModMain::RichiestaPendente = RicNessuna;
    // Row 3 is the last of the four pressure breakpoints, so there is no neighbour above it and
    // 1000 becomes 1100. Its entry 3 is element 12 + 3 = 15.
    page->GrdBar->setRow(3);
    RilasciaDurante();
    page->GrdBar_KeyDown(120, 1);
    EXPECT_EQ(page->GrdBar->TextMatrix(3, 0), "1100");
    Consegna();
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 4u);
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[3], {1100, 15, 0}));
}

TEST_F(LambdaPage, MapKeyStepsTheSelectionAndSendsTheWholeMap) {
    // Row and Col give one corner of the block and RowSel and ColSel the opposite one; here it
    // covers four cells, rows 1 to 2 by columns 1 to 2.
    page->GrdEmul->setRow(1);
    page->GrdEmul->setCol(1);
    page->GrdEmul->setRowSel(2);
    page->GrdEmul->setColSel(2);
    RilasciaDurante();
    page->GrdEmul_KeyDown(107, 0);
    // One step adds 0.02 V, from 0.47 to 0.49, which is 490 / 19.6 = 25 counts. Cell (0, 0) lies
    // outside the block and keeps its value.
    EXPECT_EQ(page->GrdEmul->TextMatrix(2, 2), "0.49");
    EXPECT_EQ(page->GrdEmul->TextMatrix(0, 0), "0.47");
    Consegna();
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 48u);
    // The map is stored column by column, four rows to a column: the cell at column 2, row 2 is
    // entry 2 * 4 + 2 = 10 and element 26.
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[2 * 4 + 2], {25, 16 + 2 * 4 + 2, 0}));
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[0], {24, 16, 0}));
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
    // The page redrawn from the unit while a key is held (after another request): the step stays in view
    // and goes with the write posted at the release.
    ModMain::RichiestaPendente = RicNessuna;
    // Both actions run inside the hold's wait: first a refresh, as another request's end would
    // cause, then the release that lets the handler finish.
    QTimer::singleShot(0, page.get(), [this] {
        page->AggiornaSelezioni();
        page->TastoPremuto.release();
    });
    page->GrdEmul_KeyDown(107, 0);
    page->AggiornaSelezioni();   // again, the write still waiting
    // The block table still holds 24 counts for this cell, so a refresh that redrew the map from
    // it would show 0.47 again and lose both steps. The text must stay at 0.51, sent as 510 / 19.6
    // = 26 counts.
    EXPECT_EQ(page->GrdEmul->TextMatrix(2, 2), "0.51");
    Consegna();
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 48u);
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[2 * 4 + 2], {26, 16 + 2 * 4 + 2, 0}));
    // F9 is not a step key on the map.
    ModMain::RichiestaPendente = RicNessuna;
    // No release is armed, so this call must return at once; on the axes the same key does step.
    page->GrdEmul_KeyDown(120, 0);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
}

TEST_F(LambdaPage, EnterOnTheMapAppliesTheDialogOperation) {
    page->GrdEmul->setRow(0);
    page->GrdEmul->setCol(0);
    page->GrdEmul->setColSel(3);
    // Stands in for the dialog, which hands back its outcome through two globals, the operation
    // and the value. The guard is expected to be raised while it is open and lowered again
    // afterwards.
    page->MostraDialogoValore = [this] {
        EXPECT_NE(page->InAggiornamento, 0);
        OperazioneSceltaLambda = OpAssoluta;
        ValoreSceltoLambda = 0.45;
    };
    page->GrdEmul_KeyUp(13);
    EXPECT_EQ(page->InAggiornamento, 0);
    for (int c = 0; c < 4; ++c) EXPECT_EQ(page->GrdEmul->TextMatrix(0, c), "0.45");
    EXPECT_EQ(page->GrdEmul->TextMatrix(0, 4), "0.47");
    Consegna();
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 48u);
    // This entry confirms the column order: column 3, row 0 is entry 3 * 4 = 12 and element 28.
    // The value is 450 / 19.6 = 22.96, rounded to 23.
    EXPECT_TRUE(Uguale(ModBlck::ModificheBlocco11[12], {23, 28, 0}));
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
    EXPECT_TRUE(beeps.empty());
}

TEST_F(LambdaPage, CancelledDialogBeepsAndChangesNothing) {
    page->MostraDialogoValore = [] { OperazioneSceltaLambda = OpAnnullata; };
    page->GrdEmul_KeyUp(13);
    ASSERT_EQ(beeps.size(), 1u);
    // The only feedback on a cancel is this one tone, 600 Hz for 100 ms.
    EXPECT_EQ(beeps[0], std::make_pair(600, 100));
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(page->GrdEmul->TextMatrix(0, 0), "0.47");
}

TEST_F(LambdaPage, MarkerFollowsTheWorkingPointAndSelectsItsCell) {
    B1(32) = 2500;
    // The marker takes the last breakpoint not above the reading, not the nearest: 900 is closer
    // to 1000, yet the row is 2, that of 750. Likewise 2500 rpm falls in column 1, that of 2000.
    B1(46) = 900;
    page->AggiornaVisualizzazioni();
    EXPECT_EQ(page->ColonnaLavoro(), 1);
    EXPECT_EQ(page->RigaLavoro(), 2);
    EXPECT_EQ(page->TxtMtx->text(), "0.47");
    page->GrdEmul->setRow(0);
    page->GrdEmul->setCol(0);
    // A larger block is selected first, to show that the click shrinks the selection to the
    // marker's cell. Otherwise a step key would still change the old block.
    page->GrdEmul->setRowSel(3);
    page->GrdEmul->setColSel(5);
    page->PicMtx_Click();
    EXPECT_EQ(page->GrdEmul->Row(), 2);
    EXPECT_EQ(page->GrdEmul->Col(), 1);
    EXPECT_EQ(page->GrdEmul->RowSel(), 2);
    EXPECT_EQ(page->GrdEmul->ColSel(), 1);
}

TEST_F(LambdaPage, HighlightAndRestoreColours) {
    page->GrdEmul->setRow(1);
    page->GrdEmul->setCol(1);
    page->EvidenziaCella(page->GrdEmul);
    EXPECT_EQ(page->GrdEmul->CellBackColor(), 0xFFFFu);
    page->RipristinaCelle(page->GrdEmul);
    EXPECT_EQ(page->GrdEmul->CellBackColor(), 0u) << "the grid's own colour";
    // Restoring the colours must not move the current cell, on which the step keys and the dialog
    // act.
    EXPECT_EQ(page->GrdEmul->Row(), 1);
    page->EvidenziaCella(page->GrdRpm);
    page->RipristinaCelle(page->GrdRpm);
    EXPECT_NE(page->GrdRpm->CellBackColor(), 0xFFFFu);
}

// The map as an installer works it, the page in front: the block that a gesture selects is painted cell
// by cell, the current cell in yellow, the rest of the block in the selection colour, and a plus step
// then changes exactly the cells painted so; once the keyboard leaves the map, no cell is marked.
TEST_F(LambdaPage, TheMapShowsTheBlockItsStepKeysChange) {
    InFrontWithTheWorkingPoint();
    FlexGrid* g = page->GrdEmul;
    const uint32_t selezione = geom::number(g->palette().color(QPalette::Active, QPalette::Highlight));
    // Both events are delivered synchronously, so a step key sent this way returns only after its
    // hold has ended.
    auto tasto = [&](Qt::Key k, Qt::KeyboardModifiers m, const QString& testo = {}) {
        QKeyEvent giu(QEvent::KeyPress, k, m, testo), su(QEvent::KeyRelease, k, m, testo);
        QApplication::sendEvent(g, &giu);
        QApplication::sendEvent(g, &su);
    };
    // Qt's move events name no button of their own; the button held during a drag appears only in
    // the set of pressed ones.
    auto topo = [](QWidget* w, QEvent::Type tipo, QPoint at, Qt::MouseButtons premuti) {
        const Qt::MouseButton b = tipo == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(tipo, at, w->mapToGlobal(at), b, premuti, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    auto cella = [&](int r, int c) { return g->cellRect(r, c).center(); };
    auto clic = [&](QWidget* w, QPoint at) {
        topo(w, QEvent::MouseButtonPress, at, Qt::LeftButton);
        topo(w, QEvent::MouseButtonRelease, at, Qt::NoButton);
    };
    struct Caso {
        const char* nome;
        std::function<void()> gesto;
        // The order of the corners matters: the first one is where the gesture began and must stay
        // the current cell, even when it is the lower one, as in the drag from row 3 up to row 1.
        int r1, c1, r2, c2;   // the block, its first corner the current cell
    };
    const Caso casi[] = {
        {"a cell clicked, then Shift with Right, Right and Down",
         [&] {
             clic(g, cella(1, 1));
             tasto(Qt::Key_Right, Qt::ShiftModifier);
             tasto(Qt::Key_Right, Qt::ShiftModifier);
             tasto(Qt::Key_Down, Qt::ShiftModifier);
         },
         1, 1, 2, 3},
        {"a drag with the mouse, up and to the right",
         [&] {
             topo(g, QEvent::MouseButtonPress, cella(3, 6), Qt::LeftButton);
             topo(g, QEvent::MouseMove, cella(2, 7), Qt::LeftButton);
             topo(g, QEvent::MouseMove, cella(1, 8), Qt::LeftButton);
             topo(g, QEvent::MouseButtonRelease, cella(1, 8), Qt::NoButton);
         },
         3, 6, 1, 8},
        {"the working-point marker clicked over a block of the whole map",
         [&] {
             clic(g, cella(0, 0));
             tasto(Qt::Key_End, Qt::ShiftModifier | Qt::ControlModifier);
             // Places the marker over its cell before the click, since its position follows the
             // measured values only when this runs.
             page->AggiornaVisualizzazioni();
             clic(page->PicMtx, page->PicMtx->rect().center());
         },
         2, 1, 2, 1},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        // Sorts the corners first, because a block may have been drawn upwards.
        auto nelBlocco = [&](int r, int c) {
            return r >= std::min(k.r1, k.r2) && r <= std::max(k.r1, k.r2) && c >= std::min(k.c1, k.c2) &&
                   c <= std::max(k.c1, k.c2);
        };
        // Takes the keyboard off the map, so that each case starts from an unmarked grid and also
        // checks that the marks of the previous case are gone.
        page->TxtEmulLevAltoAnte->setFocus();
        QApplication::processEvents();
        const Dipinto aRiposo = Dipinge(g);
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c)
                EXPECT_EQ(aRiposo[r][c], 0xFFFFFFu) << "the map without the keyboard, cell " << r << "," << c;

        k.gesto();
        ASSERT_TRUE(g->hasFocus());
        ASSERT_EQ(g->Row(), k.r1);
        ASSERT_EQ(g->Col(), k.c1);
        const Dipinto dipinto = Dipinge(g);
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c) {
                // The current cell takes precedence over the block: it belongs to the block too,
                // but is expected in yellow.
                const uint32_t atteso = r == k.r1 && c == k.c1 ? 0xFFFFu : nelBlocco(r, c) ? selezione : 0xFFFFFFu;
                EXPECT_EQ(dipinto[r][c], atteso) << "cell " << r << "," << c;
            }

        // One tap of the keypad's plus: the cells it changes are the cells painted as the block.
        ModMain::RichiestaPendente = RicNessuna;
        // The texts are kept afresh for each case, because the steps of earlier cases remain in
        // the map and the original 0.47 is no longer a valid reference.
        std::array<std::array<QString, NumColonne>, NumRighe> prima;
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c) prima[r][c] = g->TextMatrix(r, c);
        // The release must be queued before the key goes out, as sendEvent does not come back
        // while the key is held.
        RilasciaDurante();
        tasto(Qt::Key_Plus, Qt::KeypadModifier, QStringLiteral("+"));
        EXPECT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c)
                EXPECT_EQ(g->TextMatrix(r, c) != prima[r][c], nelBlocco(r, c)) << "cell " << r << "," << c;
    }
}

// The marker of the engine's working point sits on the current cell of a selected block: it is neither
// the current cell's yellow nor the block's colour, and its text reads on it.
TEST_F(LambdaPage, TheWorkingPointIsToldApartFromTheCurrentCellAndTheBlock) {
    InFrontWithTheWorkingPoint();
    FlexGrid* g = page->GrdEmul;
    g->setFocus();
    g->setRow(2);
    g->setCol(1);
    g->setRowSel(3);
    g->setColSel(2);
    page->AggiornaVisualizzazioni();
    ASSERT_TRUE(page->PicMtx->isVisible());
    ASSERT_EQ(page->RigaLavoro(), 2);
    ASSERT_EQ(page->ColonnaLavoro(), 1);
    // The whole page is grabbed, not the grid, so that the marker lying over the cell appears in
    // the picture. Points are therefore mapped from each widget to the page.
    const QImage foto = page->grab().toImage();
    auto a = [&](QWidget* w, QPoint p) { return foto.pixelColor(w->mapTo(page.get(), p)); };
    const QColor marcatore = a(page->PicMtx, QPoint(2, 2));
    const QColor corrente = a(g, g->cellRect(2, 1).topLeft() + QPoint(2, 2));
    const QColor blocco = a(g, g->cellRect(3, 2).topLeft() + QPoint(3, 3));
    ASSERT_EQ(geom::number(corrente), 0xFFFFu) << "the marker lies inside the current cell";
    EXPECT_NE(marcatore, corrente);
    EXPECT_NE(marcatore, blocco);
    // The marker's text reads on it: at least the 4.5 : 1 contrast of a readable text.
    auto luce = [](const QColor& c) {
        auto lin = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const QColor testo = page->TxtMtx->palette().color(QPalette::WindowText);
    EXPECT_GE((std::max(luce(marcatore), luce(testo)) + 0.05) / (std::min(luce(marcatore), luce(testo)) + 0.05), 4.5);
}

// Boxes and grids that refuse input are painted in the system's disabled colours, and in their own again
// once they take it; a map that had the keyboard keeps no mark; a box being edited is yellow.
TEST_F(LambdaPage, BoxesAndTheMapThatRefuseInputLookDisabled) {
    page->show();
    page->activateWindow();
    QApplication::processEvents();
    const QColor disabilitato = QApplication::palette().color(QPalette::Disabled, QPalette::Base);
    // A precondition of the test: if the disabled colour were white, the comparisons below could
    // not tell a locked box from an open one.
    ASSERT_NE(geom::number(disabilitato), 0xFFFFFFu) << "the system's disabled boxes look like enabled ones";
    auto fondoCasella = [](QLineEdit* b) { return b->grab().toImage().pixelColor(4, b->height() / 2); };
    struct Caso {
        const char* nome;
        int sonda, opzioni;
        bool ante, post;   // the front boxes, the rear boxes and the map take input
    };
    // The order matters: the last case leaves the emulation on, which the typing step after the
    // loop needs to have an enabled box.
    const Caso casi[] = {
        {"offset emulation", 5, 0x10, false, true},
        {"emulation off", 2, 0, false, false},
        {"emulation on", 2, 0x10, true, true},
    };
    for (const Caso& k : casi) {
        SCOPED_TRACE(k.nome);
        // Gives the map a yellow current cell before it is disabled, so that a mark left behind
        // would be caught. A disabled grid cannot take the focus, hence the condition.
        if (page->GrdEmul->isEnabled()) page->GrdEmul->setFocus();   // its current cell marked
        QApplication::processEvents();
        B3(38) = k.sonda;
        B2(2) = k.opzioni;
        page->AggiornaSelezioni();
        QApplication::processEvents();
        const std::pair<QLineEdit*, bool> caselle[] = {{page->TxtEmulLevAltoAnte, k.ante},
                                                       {page->TxtEmulLevBassoAnte, k.ante},
                                                       {page->TxtEmulLevAltoPost, k.post},
                                                       {page->TxtEmulLevBassoPost, k.post}};
        for (const auto& [casella, abilitata] : caselle) {
            ASSERT_EQ(casella->isEnabled(), abilitata) << casella->objectName().toStdString();
            EXPECT_EQ(fondoCasella(casella), abilitata ? QColor(Qt::white) : disabilitato)
                << casella->objectName().toStdString();
        }
        ASSERT_EQ(page->GrdEmul->isEnabled(), k.post);
        const Dipinto mappa = Dipinge(page->GrdEmul);
        for (int r = 0; r < NumRighe; ++r)
            for (int c = 0; c < NumColonne; ++c)
                if (!k.post || r != page->GrdEmul->Row() || c != page->GrdEmul->Col()) {
                    EXPECT_EQ(mappa[r][c], k.post ? 0xFFFFFFu : geom::number(disabilitato)) << "cell " << r << "," << c;
                }
    }
    // Typing in an enabled box marks it as edited.
    QLineEdit* casella = page->TxtEmulLevAltoPost;
    casella->setFocus();
    QKeyEvent cifra(QEvent::KeyPress, Qt::Key_5, Qt::NoModifier, QStringLiteral("5"));
    QApplication::sendEvent(casella, &cifra);
    EXPECT_EQ(geom::number(fondoCasella(casella)), 0xFFFFu);
}

class LambdaDialog : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        prompt::setPresenter([this](const prompt::Box& b) {
            boxes.push_back(b.text);
            return prompt::Answer::Ok;
        });
        // Leftovers from an earlier use are simulated, so that the opening values checked below
        // can only come from the dialog itself.
        OperazioneSceltaLambda = 7;
        ValoreSceltoLambda = 7;
    }
    void TearDown() override { prompt::setPresenter({}); }
    std::vector<QString> boxes;
};

TEST_F(LambdaDialog, OpensOnAbsoluteZeroAndConfirms) {
    FrmEnterValueLambda d;
    // The globals are set as soon as the dialog is built. A caller reading them must therefore do
    // so after it has closed.
    EXPECT_EQ(OperazioneSceltaLambda, OpAssoluta);
    EXPECT_EQ(ValoreSceltoLambda, 0);
    EXPECT_TRUE(d.OptTipoOper[2]->isChecked());
    d.TxtValue_KeyUp(13);
    EXPECT_EQ(OperazioneSceltaLambda, OpAssoluta);
    EXPECT_EQ(d.result(), QDialog::Accepted);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(LambdaDialog, RefusedValueEmptiesTheBoxAndCancelsTheResult) {
    FrmEnterValueLambda d;
    d.OptTipoOper[1]->setChecked(true);
    // The second operation has a limit of 50, which the message names at its end, so 60 is
    // refused.
    d.TxtValue->setText("60");
    d.CmdRet_Click();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(boxes[0].endsWith(" 50"));
    EXPECT_TRUE(d.TxtValue->text().isEmpty());
    // A refusal already marks the result as cancelled, so closing the dialog afterwards cannot
    // apply the refused value or the earlier operation.
    EXPECT_EQ(OperazioneSceltaLambda, OpAnnullata);
    d.TxtValue_KeyUp(13);   // an empty box: nothing, no message
    EXPECT_EQ(boxes.size(), 1u);
    d.Form_KeyUp(27);
    EXPECT_EQ(OperazioneSceltaLambda, OpAnnullata);
    EXPECT_EQ(ValoreSceltoLambda, 0);
}

TEST_F(LambdaDialog, CommaLocaleTurnsPointsIntoCommas) {
    ModMain::SeparatoreDecimale = QStringLiteral(",");
    FrmEnterValueLambda d;
    d.OptTipoOper[0]->setChecked(true);
    d.TxtValue->setText("0.5");
    // The key release rewrites the point as the configured comma, the reverse of the page test
    // above. The text is then read with that comma, and the result is still the number 0.5.
    d.TxtValue_KeyUp('5');
    EXPECT_EQ(d.TxtValue->text(), "0,5");
    d.TxtValue_KeyUp(13);
    EXPECT_EQ(OperazioneSceltaLambda, OpLineare);
    EXPECT_EQ(ValoreSceltoLambda, 0.5);
}

}  // namespace
