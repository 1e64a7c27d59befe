// Pages around the main window: page selection and what each page gets, the docking, the tab strip,
// the port-search window, the port panel and the service page's buttons.
#include "MainWindowFixture.h"
#include "support/TestWindow.h"
#include "pages/diagnostics/FrmAbout.h"
#include "comm/FrmRicercaPorta.h"
#include "comm/FrmSchermate.h"
#include "comm/PortPanel.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/autotuning/FrmAutotuning.h"
#include "pages/config/FrmConfig.h"
#include "pages/diagnostics/FrmError.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/injectors/FrmParam.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmMatrix.h"
#include "pages/dashboard/FrmBar.h"
#include "pages/dashboard/FrmCommutatore.h"
#include "pages/dashboard/FrmGenerale.h"
#include "pages/logger/FrmLogger.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include "ui/FileDialogs.h"
#include "ui/Geometry.h"
#include "ui/Shape.h"
#include "ui/TwoRowTabStrip.h"
#include "ui/WrapButton.h"
#include <QApplication>
#include <algorithm>
#include <functional>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QScrollBar>
#include <QTableWidget>
#include <QToolButton>

namespace {

using mwtest::MainWindowTest;

// Asks whether the widget is hidden in its own right, judged against its parent only. It therefore
// answers correctly in tests that never call show() on the main window, where isVisible() would be
// false for everything.
bool Visibile(const QWidget* w) { return w->isVisibleTo(w->parentWidget()); }

// Selects the pages one after another on the same window, so each step also proves that the page
// shown before has been put away.
TEST_F(MainWindowTest, EachPageShowsItsWindowAndTheStatusBarWhereItBelongs) {
    struct Case {
        int32_t page;
        QWidget* window;
        bool bar;
    };
    // Both map pages use frmMatrix. That is why the loop below compares windows and not rows: with
    // PaginaMappaFasce selected, the PaginaMappaLibera row must count as shown too.
    const std::vector<Case> cases = {
        {PaginaGenerale, mdi->frmGenerale, false},
        {PaginaConfigurazione, mdi->frmConfig, true},
        {PaginaParametri, mdi->frmParam, true},
        {PaginaCompensazioni, mdi->frmCompensa, true},
        {PaginaLambda, mdi->frmConfLambda, true},
        {PaginaTaratura, mdi->frmAutotuning, true},
        {PaginaMappaFasce, mdi->frmMatrix, true},
        {PaginaErrori, mdi->frmError, false},
        {PaginaServizio, mdi->frmFirmware, false},
        {PaginaIniettori, mdi->frmInjSet, false},
        {PaginaMappaLibera, mdi->frmMatrix, true},
        {PaginaLogger, mdi->frmLogger, false},
    };
    for (const Case& c : cases) {
        mdi->SelezioneScheda(c.page);
        EXPECT_EQ(ModMain::PaginaAttiva, c.page);
        // Exactly the page's own window is shown.
        for (const Case& other : cases) EXPECT_EQ(Visibile(other.window), other.window == c.window) << c.page;
        EXPECT_EQ(Visibile(mdi->frmBar), c.bar) << c.page;
        EXPECT_EQ(Visibile(mdi->frmCommutatore), c.bar) << c.page;
    }
}

TEST_F(MainWindowTest, PagesOneAndNineAskForBlock3OnlyWhileConnected) {
    for (int32_t page : {PaginaConfigurazione, PaginaIniettori}) {
        ModMain::StatoComunicazione = StatoConnesso;
        // The slot is emptied first, so what it holds after the selection was put there by the
        // selection itself.
        ModMain::RichiestaPendente = RicNessuna;
        mdi->SelezioneScheda(page);
        EXPECT_EQ(ModMain::RichiestaPendente, RicLeggiBlocco3) << page;
        ModMain::StatoComunicazione = StatoScollegato;
        // The connected half left RicLeggiBlocco3 in the slot. Without emptying it again the check
        // for "nothing asked" would fail on that leftover.
        ModMain::RichiestaPendente = RicNessuna;
        mdi->SelezioneScheda(page);
        EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna) << page;
    }
}

// The page is selected twice, with a different connection state each time. The two run options
// take their state when the page is selected, so selecting the page already in view must refresh
// them.
TEST_F(MainWindowTest, TheLoggerPageCanOnlyRecordWhileConnected) {
    ModMain::StatoComunicazione = StatoScollegato;
    mdi->SelezioneScheda(PaginaLogger);
    EXPECT_FALSE(mdi->frmLogger->OptRun[0]->isEnabled());
    EXPECT_FALSE(mdi->frmLogger->OptRun[1]->isEnabled());
    // Unconnected, the second option is the one checked although neither can be clicked.
    EXPECT_TRUE(mdi->frmLogger->OptRun[1]->isChecked());
    ModMain::StatoComunicazione = StatoConnesso;
    mdi->SelezioneScheda(PaginaLogger);
    EXPECT_TRUE(mdi->frmLogger->OptRun[0]->isEnabled());
    EXPECT_TRUE(mdi->frmLogger->OptRun[1]->isEnabled());
}

// Each lambda checks both sides of the swap, so a bar showing both sets of fields, or neither,
// fails. Going on to another page afterwards proves that leaving the lambda page undoes the swap.
TEST_F(MainWindowTest, TheLambdaPageSwapsTheTemperaturesForTheLambdaOutputs) {
    auto lambdaShown = [&] {
        return Visibile(mdi->frmBar->TxtBarLamOut) && Visibile(mdi->frmBar->LblBarLamOut1) &&
               !Visibile(mdi->frmBar->TxtBarlTGa) && !Visibile(mdi->frmBar->LblBarlTVa);
    };
    auto temperaturesShown = [&] {
        return !Visibile(mdi->frmBar->TxtBarLamOut) && !Visibile(mdi->frmBar->LblBarLamOut1) &&
               Visibile(mdi->frmBar->TxtBarlTGa) && Visibile(mdi->frmBar->LblBarlTVa);
    };
    mdi->SelezioneScheda(PaginaLambda);
    EXPECT_TRUE(lambdaShown());
    mdi->SelezioneScheda(PaginaConfigurazione);
    EXPECT_TRUE(temperaturesShown());
}

TEST_F(MainWindowTest, SelectingAPageAgainPreparesItAgain) {
    mdi->SelezioneScheda(PaginaConfigurazione);
    // A copy, because the record is emptied before the second selection. The two runs are then
    // compared whole, order and repetitions included.
    const auto once = calls;
    calls.clear();
    mdi->SelezioneScheda(PaginaConfigurazione);
    EXPECT_EQ(calls, once);
    EXPECT_EQ(once, (std::vector<QString>{"FrmConfig.CaricaLingua", "FrmConfig.AggiornaSelezioni",
                                          "FrmConfig.SelezionaSensoreLivello", "FrmConfig.CaricaSoglieLivello"}));
    EXPECT_TRUE(Visibile(mdi->frmConfig->CmbTempoSeqInj));
}

TEST_F(MainWindowTest, SelectingAPageBringsBackTheControlsItNeeds) {
    // The first two outcomes are read through Visibile, the third through isEnabled, which is why
    // the loop branches on Abilitato both when it prepares a control and when it checks it.
    enum class Atteso { Visibile, Nascosto, Abilitato };
    struct Case {
        int32_t page;
        QWidget* control;
        Atteso atteso;
    };
    FrmInjSet* inj = mdi->frmInjSet;
    const std::vector<Case> cases = {
        {PaginaConfigurazione, mdi->frmConfig->LblTempoSeqInj, Atteso::Visibile},
        {PaginaConfigurazione, mdi->frmConfig->CmbTempoSeqInj, Atteso::Visibile},
        {PaginaConfigurazione, mdi->frmConfig->LblDissuasore, Atteso::Visibile},
        {PaginaConfigurazione, mdi->frmConfig->CmbDissuasore, Atteso::Visibile},
        {PaginaConfigurazione, mdi->frmConfig->CmbTipoSensMap, Atteso::Abilitato},
        {PaginaParametri, mdi->frmParam->optionHigh[2], Atteso::Visibile},
        {PaginaParametri, mdi->frmParam->lblValoreContr, Atteso::Visibile},
        {PaginaParametri, mdi->frmParam->cmbValoreContr, Atteso::Visibile},
        {PaginaCompensazioni, mdi->frmCompensa->FrmGrdPres, Atteso::Visibile},
        {PaginaErrori, mdi->frmError->GrdErr, Atteso::Visibile},
        {PaginaErrori, mdi->frmError->GrdFrz, Atteso::Nascosto},
        {PaginaIniettori, inj->FrmCmbMinOn, Atteso::Visibile},
        {PaginaIniettori, inj->FrmAbilita, Atteso::Visibile},
        {PaginaIniettori, inj->FrmTipoInj, Atteso::Visibile},
        {PaginaIniettori, inj->CmbSelect[7], Atteso::Visibile},
        {PaginaIniettori, inj->LblTimeCor[7], Atteso::Visibile},
        {PaginaIniettori, inj->HScrTime[7], Atteso::Visibile},
        {PaginaIniettori, inj->CmdDefaultTime[7], Atteso::Visibile},
        {PaginaIniettori, inj->LblEnricht, Atteso::Visibile},
    };
    // Every control is first put in the state opposite to the expected one, so a selection that
    // does nothing cannot pass. GrdFrz, for example, is expected Nascosto, so setVisible receives
    // true and the selection has to hide it again.
    for (const Case& c : cases) {
        // The page (or a freeze-frame view) left the control in the other state.
        if (c.atteso == Atteso::Abilitato) c.control->setEnabled(false);
        else c.control->setVisible(c.atteso == Atteso::Nascosto);
        mdi->SelezioneScheda(c.page);
        if (c.atteso == Atteso::Abilitato) EXPECT_TRUE(c.control->isEnabled()) << c.page;
        else EXPECT_EQ(Visibile(c.control), c.atteso == Atteso::Visibile) << c.page;
    }
}

TEST_F(MainWindowTest, TheServicePageShowsThePortHeldAndBothFirmwareStamps) {
    // The link is made to answer that it holds port 0, which the port panel must show as its first
    // option once the service page has been selected.
    ModPipe::RispostaPorta = 0;
    mdi->SelezioneScheda(PaginaServizio);
    EXPECT_EQ(calls, (std::vector<QString>{"FrmFirmware.SettaPortaDiComunicazione",
                                           "FrmFirmware.CaricaVersioneCentralina",
                                           "FrmAbout.VisualizzaDatiCentralina"}));
    EXPECT_TRUE(mdi->frmFirmware->FrmCom->OptCom[0]->isChecked());
}

TEST_F(MainWindowTest, DockingHappensOnlyFromTheMinimumSizeUp) {
    // The layout counts in the window's frame: 120 twips across and 570 down.
    mdi->show();
    // The window must be shown before this, since Qt holds back the resize event of a hidden
    // widget until it is shown. The first resize gives the starting geometry for the comparison.
    // The next one changes only the height, to 10,500 + 570 = 11,070 twips, and the width still
    // forbids docking.
    mdi->resize(771, 600);   // 11,565 + 120 = 11,685 twips wide: too small
    const QRect before = mdi->frmGenerale->geometry();
    mdi->resize(771, 700);
    EXPECT_EQ(mdi->frmGenerale->geometry(), before);

    // At 15 twips to the pixel, 1000 pixels are 15,000 twips and 750 are 11,250. Adding the
    // frame's 120 and 570 gives W and H.
    mdi->resize(1000, 750);   // W = 15,120, H = 11,820 twips
    const double W = 15120, H = 11820;
    // In pixels: origin 2,2, width 14,865 / 15 = 991 and height 780 / 15 = 52.
    EXPECT_EQ(mdi->frmSchermate->geometry(), QRect(geom::px(30), geom::px(30), geom::px(W - 255), geom::px(780)));
    // 11,820 - 2,055 = 9,765 twips, which is pixel row 651. The switch panel checked below sits
    // 150 twips, or 10 pixels, lower.
    EXPECT_EQ(mdi->frmBar->y(), geom::px(H - 2055));
    EXPECT_EQ(mdi->frmBar->x(), geom::px(90));
    // The switch panel is placed from the right-hand side, so its own width enters the sum.
    EXPECT_EQ(mdi->frmCommutatore->x(), geom::px(W - geom::widthTw(mdi->frmCommutatore) - 285));
    EXPECT_EQ(mdi->frmCommutatore->y(), mdi->frmBar->y() + geom::px(150));
    // The general page starts directly under the tab strip, 60 twips (4 pixels) in from its left
    // side: x = 2 + 4 = 6 and y = 2 + 52 = 54. The checks that follow use this rectangle as their
    // reference.
    const QRect g = mdi->frmGenerale->geometry();
    EXPECT_EQ(g.x(), mdi->frmSchermate->x() + geom::px(60));
    EXPECT_EQ(g.y(), mdi->frmSchermate->y() + mdi->frmSchermate->height());
    // Pages with the status bar end above it; the others take the general page's height.
    EXPECT_LT(mdi->frmConfig->geometry().bottom(), mdi->frmBar->y());
    // This page is not in view, yet it has been given its place: docking sets the geometry of
    // hidden pages as well.
    EXPECT_EQ(mdi->frmInjSet->geometry(), g);
    // The status bar ends where the pages without it end, above the window's edge.
    EXPECT_EQ(mdi->frmBar->geometry().bottom(), g.bottom());
    EXPECT_LT(g.bottom(), mdi->height() - 2);
    // The port-search window takes the top and the height of the general page, so it covers the
    // page area and leaves the tab strip visible.
    EXPECT_EQ(mdi->frmRicercaPorta->y(), g.y());
    EXPECT_EQ(mdi->frmRicercaPorta->height(), g.height());
}

// On a workshop laptop's 1024 x 768 screen with its taskbar (along the bottom or the top), on a wide
// laptop's and on a large screen, the whole window fits the room the taskbar leaves, frame and all, as
// large as that room allows and never larger than designed. Inside it the status bar with its border and
// the switch picture with its frame lie wholly in the client area, below the pages that share the screen
// with them.
TEST_F(MainWindowTest, TheWindowFitsTheScreenWithTheStatusBarAndTheSwitchInside) {
    const struct {
        const char* schermo;
        QRect libero;   // the screen less its taskbar
    } casi[] = {
        {"1024x768, taskbar at the bottom", QRect(0, 0, 1024, 768 - 40)},
        {"1024x768, taskbar at the top", QRect(0, 30, 1024, 768 - 30)},
        {"1280x800", QRect(0, 0, 1280, 800 - 40)},
        {"1920x1080", QRect(0, 0, 1920, 1080 - 40)},
    };
    // The same estimated margins go into the placement and into the checks, so the result does not
    // depend on what frame the test's display server draws, if any.
    const QMargins cornice = MDIFrm::CorniceStimata();
    mdi->show();
    // The checked widgets sit at different depths (the switch picture is inside its panel), so
    // their rectangles are brought into the main window's coordinates before they are compared
    // with its client area.
    const auto inFinestra = [&](const QWidget* w) { return QRect(w->mapTo(mdi.get(), QPoint()), w->size()); };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.schermo);
        // The result is the client rectangle without the frame. Adding the margins back must still
        // give something inside the free room.
        const QRect client = MDIFrm::GeometriaNelloSchermo(c.libero, cornice);
        EXPECT_TRUE(c.libero.contains(client.marginsAdded(cornice)));
        // boundedTo takes the smaller width and the smaller height separately, so a screen that is
        // wide but low shortens the window without narrowing it.
        EXPECT_EQ(client.size(), MDIFrm::DimensioneProgetto.boundedTo(c.libero.marginsRemoved(cornice).size()));

        // Only the size is applied. The checks are relative to the client area, so the window's
        // position on the screen plays no part.
        mdi->resize(client.size());
        // A page that shows the status bar and the switch panel is needed here.
        mdi->SelezioneScheda(PaginaConfigurazione);
        const QRect area = mdi->rect();
        // The message prints both bottom rows, as the lower edge is where a low screen leaves too
        // little room.
        const auto dentro = [&](const char* cosa, const QWidget* w) {
            EXPECT_TRUE(area.contains(inFinestra(w))) << cosa << " " << inFinestra(w).bottom() << " in " << area.bottom();
        };
        dentro("status bar", mdi->frmBar);
        dentro("status bar's border", mdi->frmBar->FrmBarCornice);
        dentro("switch panel", mdi->frmCommutatore);
        dentro("switch picture", mdi->frmCommutatore->ImgLogoS);
        dentro("switch picture's frame", mdi->frmCommutatore->ShpLevelS);
        // Being inside the window is not enough: Qt clips a child to its parent, so a frame
        // reaching beyond the panel would be cut off even with room to spare around it.
        EXPECT_TRUE(inFinestra(mdi->frmCommutatore).contains(inFinestra(mdi->frmCommutatore->ShpLevelS)));
        EXPECT_LT(mdi->frmConfig->geometry().bottom(), mdi->frmBar->y());
        // Pages that do not share the screen with the status bar. They need not be selected,
        // because their geometry is set while they are hidden.
        for (const QWidget* pagina : std::initializer_list<const QWidget*>{mdi->frmGenerale, mdi->frmInjSet,
                                                                           mdi->frmLogger, mdi->frmFirmware})
            dentro(pagina->metaObject()->className(), pagina);
    }
}

// Shown through MostraNelloSchermo, as start-up shows it (tests/xserver runs the program itself): on the
// screen the program starts on, the whole window, frame and all, lies in the room the taskbar leaves, as
// large as that room allows and never larger than designed (the test's screen is smaller than the
// designed size, as a 1024 x 768 laptop's).
TEST_F(MainWindowTest, StartUpShowsTheWholeWindowInTheRoomTheScreenLeaves) {
    mdi->MostraNelloSchermo();
    // Showing, moving and resizing reach the window as events, so a few rounds are run before its
    // geometry is read.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const QScreen* schermo = mdi->screen();
    ASSERT_NE(schermo, nullptr);
    const QRect libero = schermo->availableGeometry();
    EXPECT_TRUE(mdi->isVisible());
    // frameGeometry includes the window manager's frame, while width() and height() further down
    // are the client area alone.
    EXPECT_TRUE(libero.contains(mdi->frameGeometry())) << "window " << mdi->frameGeometry().width() << "x"
                                                       << mdi->frameGeometry().height() << " on " << libero.width()
                                                       << "x" << libero.height();
    // The size worked out with the estimated frame is a lower bound: a real frame thinner than the
    // estimate may leave a larger client area. The designed size is the upper bound.
    const QSize atteso = MDIFrm::GeometriaNelloSchermo(libero, MDIFrm::CorniceStimata()).size();
    EXPECT_GE(mdi->width(), atteso.width());
    EXPECT_GE(mdi->height(), atteso.height());
    EXPECT_LE(mdi->width(), MDIFrm::DimensioneProgetto.width());
    EXPECT_LE(mdi->height(), MDIFrm::DimensioneProgetto.height());
}

// The unit-information page is laid over the tab strip and the service page: wherever its report leaves
// room, its own background hides the tab strip below it (no tab caption or outline shows through).
TEST_F(MainWindowTest, TheUnitInformationPageHidesTheTabStripBelowIt) {
    // The designed size is set before show(), so the window is laid out at that size when it first
    // appears.
    mdi->resize(MDIFrm::DimensioneProgetto);
    mdi->show();
    mdi->frmSchermate->SSTab1->setTab(8);
    QPushButton* about = mdi->frmFirmware->CmdAbout;
    // A real press and release are sent, so the button goes through its ordinary mouse handling.
    // sendEvent delivers at once, so the page must be open as soon as both calls have returned.
    QMouseEvent giu(QEvent::MouseButtonPress, QPointF(5, 5), about->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
    QMouseEvent su(QEvent::MouseButtonRelease, QPointF(5, 5), about->mapToGlobal(QPointF(5, 5)), Qt::LeftButton,
                   Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(about, &giu);
    QApplication::sendEvent(about, &su);
    ASSERT_TRUE(mdi->frmAbout->isVisible());
    const QRect pagina = mdi->frmAbout->geometry();
    const QRect schede = mdi->frmSchermate->geometry();
    // If the page did not cover the whole strip, the pixels left out would go unnoticed by the
    // scan below, so this is required first.
    ASSERT_TRUE(pagina.contains(schede));
    // Grabbing the main window draws its children in their stacking order, so a strip showing
    // through the page would appear in the picture.
    const QImage quadro = mdi->grab().toImage();
    const QColor sfondo = mdi->frmAbout->palette().color(QPalette::Window);
    // The tab strip's area less the page's outline and its report.
    const QRect report(mdi->frmAbout->RtbAbout->mapTo(mdi.get(), QPoint()), mdi->frmAbout->RtbAbout->size());
    // Differing pixels are counted and reported once at the end; an expectation per pixel would
    // flood the output.
    int diversi = 0;
    for (int y = schede.top(); y <= schede.bottom(); ++y)
        for (int x = schede.left(); x <= schede.right(); ++x) {
            const QPoint p(x, y);
            // The two outermost pixels on each side of the page belong to its outline and may
            // differ in colour. Everything else outside the report must be plain background.
            if (report.contains(p) || !pagina.adjusted(2, 2, -2, -2).contains(p)) continue;
            if (quadro.pixelColor(p) != sfondo) ++diversi;
        }
    EXPECT_EQ(diversi, 0);
}

// setTab is called from code, with no mouse involved, and must still select the page that belongs
// to the tab.
TEST_F(MainWindowTest, TabsSelectTheirPagesAlsoWhenSetFromCode) {
    TwoRowTabStrip* tab = mdi->frmSchermate->SSTab1;
    tab->setTab(10);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaLogger);
    tab->setTab(8);
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaServizio);
    calls.clear();
    tab->setTab(8);   // already current: nothing
    EXPECT_TRUE(calls.empty());
    // The strip's tabs run from 0 to 10, so 11 is the first index past the end and maps to no
    // page.
    EXPECT_EQ(FrmSchermate::PaginaDellaScheda(11), -1);
}

// Checks the link in both directions: a tab selects its page, and a page selected by other means
// moves the strip. The risk is a loop, in which moving the strip selects the page a second time.
TEST_F(MainWindowTest, TheTabStripAlwaysShowsThePageInView) {
    TwoRowTabStrip* tab = mdi->frmSchermate->SSTab1;
    mdi->show();
    struct Caso {
        const char* what;
        std::function<void()> azione;
        int32_t pagina;
        int scheda;
        const char* preparazione;   // traced once per selection of the page
    };
    // The rows depend on their order, as each action starts from the page the previous one left.
    // Free mode must be reached from the map's tab, and the last row leaves the service page. A
    // null preparazione skips the count.
    const Caso casi[] = {
        {"the errors tab clicked", [&] { tab->setTab(7); }, PaginaErrori, 7, "FrmError.AggiornaAbilitazioni"},
        {"the logger picture clicked", [&] { mdi->frmSchermate->CmdOscillo->click(); }, PaginaLogger, 10, nullptr},
        {"the map's tab", [&] { tab->setTab(6); }, PaginaMappaFasce, 6, nullptr},
        {"the map's free mode, reached from the map's tab", [&] { mdi->frmMatrix->ChkFreeT->click(); },
         PaginaMappaLibera, 6, nullptr},
        {"a page chosen by the program: selected once, not again by its tab",
         [&] { mdi->SelezioneScheda(PaginaServizio); }, PaginaServizio, 8, "FrmFirmware.SettaPortaDiComunicazione"},
        {"the logger picture from there", [&] { mdi->frmSchermate->CmdOscillo->click(); }, PaginaLogger, 10, nullptr},
    };
    for (const Caso& c : casi) {
        // Emptied before each action, so the count covers that action alone. Two entries would
        // mean the page was prepared once by the selection and once more by its tab.
        calls.clear();
        c.azione();
        EXPECT_EQ(ModMain::PaginaAttiva, c.pagina) << c.what;
        EXPECT_EQ(tab->Tab(), c.scheda) << c.what;
        if (c.preparazione) {
            EXPECT_EQ(std::count(calls.begin(), calls.end(), QString::fromLatin1(c.preparazione)), 1) << c.what;
        }
    }
}

TEST_F(MainWindowTest, LiveDisplaysShowTheTableOnlyWhileAUnitAnswers) {
    // A file loaded without a unit: its speed and switch state are in the table as a unit's would be, but
    // they are one reading of long ago, not what any unit does now.
    ModMain::FlagCollegamentoPerso = 0;
    // With the lost-link flag cleared and offline work asked for, the tick must end in the
    // unconnected state. The assertion after it makes sure the cases start from there.
    ModMain::FlagLavoraScollegato = 1;
    Tick();
    ASSERT_EQ(ModMain::StatoComunicazione, StatoScollegato);
    // A reference, so the values are written into the table the displays read. They stay the same
    // through all the cases, and any difference in what is shown comes from the connection state.
    auto& b1 = ModBlck::Blocchi[BloccoMisure].Val;
    b1[32] = 1234;       // engine speed
    b1[47] = 0x0300;     // switch LED 0 lit
    struct Caso { const char* what; int32_t stato; const char* giri; uint32_t led; };
    const Caso casi[] = {
        {"unconnected work on the loaded file", StatoScollegato, "---", 0},
        {"connected", StatoConnesso, "1234", 65280},
        {"link lost or searched", StatoNonConnesso, "---", 0},
    };
    for (const Caso& c : casi) {
        // The state is set directly, without a tick that could work out another one.
        ModMain::StatoComunicazione = c.stato;
        mdi->SelezioneScheda(PaginaConfigurazione);
        // Selecting this page while connected posts a read of block 3. It is dropped so that the
        // timer pass runs with nothing waiting.
        ModMain::RichiestaPendente = RicNessuna;
        mdi->Timer2_Timer();
        EXPECT_EQ(mdi->frmBar->TxtBarRpm->text(), QString::fromLatin1(c.giri)) << c.what;
        EXPECT_EQ(mdi->frmCommutatore->ShpLevAct[0]->backColor(), c.led) << c.what;
        // The general page has its own speed label, so the same rule is checked there after a
        // second timer pass.
        mdi->SelezioneScheda(PaginaGenerale);
        mdi->Timer2_Timer();
        EXPECT_EQ(mdi->frmGenerale->LabelRPM->text(), QString::fromLatin1(c.giri)) << c.what;
    }
}

TEST_F(MainWindowTest, TheTabCaptionsFollowTheDictionary) {
    // The section's marker is an entry of the dictionary and its texts follow it. Tab 0 has its
    // caption at marker + 1 and tab 10 at marker + 11, which leaves marker + 12 as the position
    // expected at the end.
    const int marker = Lingue.IndiceSezione(QStringLiteral("[FrmSchermate]"));
    ASSERT_GE(marker, 0);
    for (int i = 0; i < 11; ++i)
        EXPECT_EQ(mdi->frmSchermate->SSTab1->TabCaption(i), Lingue.Voce(marker + 1 + i)) << i;
    EXPECT_EQ(mdi->frmSchermate->PosLingua, marker + 12);
}

TEST_F(MainWindowTest, TheTabStripsTabWidthFollowsItsWidth) {
    mdi->show();
    // 8,520 twips are 568 pixels. The strip starts 60 twips in and ends 60 short of the right
    // side, leaving 8,400. The tab width of 1,200 twips is a seventh of that.
    mdi->frmSchermate->resize(geom::px(8520), mdi->frmSchermate->height());
    EXPECT_EQ(mdi->frmSchermate->SSTab1->x(), geom::px(60));
    EXPECT_EQ(mdi->frmSchermate->SSTab1->width(), geom::px(8400));
    EXPECT_EQ(mdi->frmSchermate->SSTab1->TabMaxWidth(), 1200);
}

TEST_F(MainWindowTest, TheLoggerButtonOpensTheLoggerInTheGeneralPagesPlace) {
    mdi->show();
    mdi->resize(1000, 750);
    // A deliberately wrong place. The resize above may already have docked the page, and without
    // this the final comparison could pass even if the button moved nothing.
    mdi->frmLogger->setGeometry(5, 5, 100, 100);
    mdi->frmSchermate->CmdOscillo_Click();
    EXPECT_EQ(ModMain::PaginaAttiva, PaginaLogger);
    EXPECT_EQ(mdi->frmLogger->geometry(), mdi->frmGenerale->geometry());
}

// The timer's handler is called by hand, so the sweep is followed step by step without waiting for
// real time.
TEST_F(MainWindowTest, TheSearchBarSweepsAndStartsOver) {
    FrmRicercaPorta* f = mdi->frmRicercaPorta;
    mdi->show();
    f->show();
    f->resize(600, 400);
    // Measured after the resize, since the end of the sweep depends on the track's width at this
    // size.
    const int traccia = geom::widthTw(f->LblReading_n);
    ASSERT_EQ(geom::widthTw(f->ShpReading), 375);
    f->Timer1_Timer();
    // One step adds 60 twips, or 4 pixels: 375 becomes 435.
    EXPECT_EQ(geom::widthTw(f->ShpReading), 435);
    int passi = 0;
    // Runs the bar to the end of its track. The loop ends when the width has fallen below 60,
    // meaning the bar has started over, and the limit of 1,000 steps stops a bar that never does.
    while (geom::widthTw(f->ShpReading) >= 60 && passi < 1000) {
        const int prima = geom::widthTw(f->ShpReading);
        f->Timer1_Timer();
        ++passi;
        // A step that began within 90 twips of the track's end is the one that must start over.
        // Leaving here has the width judged right after that step, even if the bar wrongly kept
        // growing.
        if (prima >= traccia - 90) break;
    }
    EXPECT_EQ(geom::widthTw(f->ShpReading), 30);
    EXPECT_EQ(f->CmdStop->text(), Lingue.Voce(50));
}

// A PC with COM1, COM3 and COM12, the link holding COM4 with an answering unit.
TEST_F(MainWindowTest, ThePortPanelListsExistingPortsAndTheHeldOne) {
    PortPanel* p = mdi->frmFirmware->FrmCom;
    // Replaces the check for existing ports, so the result does not depend on the machine running
    // the test. Port 4 is left out on purpose: it must be listed because the link holds it.
    p->PortaEsiste = [](int32_t n) { return n == 1 || n == 3 || n == 12; };
    ModPipe::RispostaStato = 1;
    ModPipe::RispostaPorta = 4;
    p->ElencaPorteDisponibili();
    const std::vector<QString> captions = {"USB", "Com 01", "Com 03", "Com 04", "Com 12"};
    // The tag is the port number behind an option, and -1 marks an unused one. Port 4 is sorted in
    // between 3 and 12, so positions and port numbers drift apart.
    const std::vector<int32_t> tags = {0, 1, 3, 4, 12, -1, -1, -1};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(p->Tag(i), tags[i]) << i;
        EXPECT_EQ(Visibile(p->OptCom[i]), i < 5) << i;
        if (i < 5) {
            EXPECT_EQ(p->OptCom[i]->text(), captions[i]) << i;
        }
    }
    // The argument is a port number, not a position: port 4 is the option at index 3.
    p->SettaPortaDiComunicazione(4);
    EXPECT_TRUE(p->OptCom[3]->isChecked());
    // InAggiornamento must be back at 0 once the selection has been made from code.
    EXPECT_EQ(mdi->frmFirmware->InAggiornamento, 0);
    p->SettaPortaDiComunicazione(-1);   // changes nothing
    EXPECT_TRUE(p->OptCom[3]->isChecked());
    // Unlike -1, which keeps the current choice, a real port number with no option clears the
    // selection.
    p->SettaPortaDiComunicazione(7);    // a port without an option: none selected
    for (int i = 0; i < 8; ++i) EXPECT_FALSE(p->OptCom[i]->isChecked()) << i;
}

// A missing file gives a text of its own and not an empty result, so it shows up clearly in a
// failed comparison.
QByteArray Contenuto(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Sends the press alone, with no release. The port options act when the button goes down, so a
// complete click is not needed, and the button can be chosen freely.
void Premi(QWidget* w, Qt::MouseButton button) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(3, 3), w->mapToGlobal(QPointF(3, 3)), button, button,
                      Qt::NoModifier);
    QApplication::sendEvent(w, &press);
}

TEST_F(MainWindowTest, ChoosingAPortWritesPortComAndReconnects) {
    PortPanel* p = mdi->frmFirmware->FrmCom;
    p->PortaEsiste = [](int32_t n) { return n == 3; };
    p->ElencaPorteDisponibili();
    struct Case {
        QWidget* control;
        Qt::MouseButton button;
        QByteArray file;
    };
    // The files are compared byte for byte, with the spaces around the 0 and the line ending.
    // Option 1 stands for port 3, the only one that exists here besides USB. Starting a search
    // leaves a line with no port in it.
    const std::vector<Case> cases = {
        {p->OptCom[1], Qt::RightButton, "3\r\n"},   // any mouse button
        {p->OptCom[0], Qt::LeftButton, " 0 \r\n"},
        {p->CmdSearchCom, Qt::LeftButton, "\r\n"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the 1 found afterwards comes from that choice and not from the
        // one before.
        ModMain::FlagCollegamentoPerso = 0;
        // The search button is an ordinary push button that acts on a click, so a press alone
        // would not do.
        if (c.control == p->CmdSearchCom) p->CmdSearchCom->click();
        else Premi(c.control, c.button);
        EXPECT_EQ(Contenuto(ModMain::PathPortCom), c.file);
        EXPECT_EQ(ModMain::FlagCollegamentoPerso, 1);
    }
    EXPECT_TRUE(p->OptCom[0]->isChecked());
}

TEST_F(MainWindowTest, APortChoiceThatCannotBeSavedIsReportedAndDoesNotReconnect) {
    // The folders do not exist, so the file cannot be opened for writing.
    ModMain::PathPortCom = Radice(QStringLiteral("no/such/folder/PortCom.ini"));
    ModMain::FlagCollegamentoPerso = 0;
    mdi->frmFirmware->OptCom_MouseDown(0);
    EXPECT_EQ(ModMain::FlagCollegamentoPerso, 0);
    // Exactly one message: the failure is neither swallowed nor reported twice.
    EXPECT_EQ(prompts->shown.size(), 1u);
}

// The caption names the file opened once its load is posted, and only then: behind a change still on its
// way nothing is loaded, and the caption names nothing new.
TEST_F(MainWindowTest, OpeningAConfigurationPostsItAndNamesItInTheCaption) {
    struct Case {
        int32_t stato;
        int32_t inAttesa;   // what waits in the request slot
        QString marca;      // what stands between the version and the file name
    };
    // The third case has a write of block 3 in the slot. The slot holds one request, and posting
    // the load over it would lose the installer's change.
    const std::vector<Case> cases = {
        {StatoScollegato, RicNessuna, Lingue.Voce(7)},
        {StatoConnesso, RicNessuna, QString()},
        {StatoConnesso, RicScriviBlocco3, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "state " << c.stato << ", waiting " << c.inAttesa);
        const bool posta = c.inAttesa == RicNessuna;
        ModMain::StatoComunicazione = c.stato;
        ModMain::FlagCollegamentoPerso = 0;
        ModMain::RichiestaPendente = c.inAttesa;
        ModMain::FileDaCaricare.clear();
        mdi->LoadedFile.clear();
        // Rebuilds the caption without a file name, with the offline marking as the case requires,
        // so that a name left by the previous case cannot satisfy the check.
        mdi->ImpostaCaption(c.stato == StatoScollegato);
        dialogs::FileRequest asked;
        // Stands in for the file dialog: it notes what was asked for and answers with a path at
        // once.
        dialogs::setChooser([&](const dialogs::FileRequest& r) {
            asked = r;
            return Radice(QStringLiteral("Kest/ConfigLPG/cliente.var"));
        });
        mdi->frmFirmware->CmdApriTutto_Click();
        // The chooser refers to local variables of this loop pass, so it must be removed before
        // they go out of scope.
        dialogs::setChooser(nullptr);
        EXPECT_EQ(asked.folder, ModMain::CartellaConfigGpl);
        // When the slot was taken, the waiting request must still be there untouched and
        // FileDaCaricare must stay empty.
        EXPECT_EQ(ModMain::RichiestaPendente, posta ? RicCaricaFile : c.inAttesa);
        EXPECT_EQ(ModMain::FileDaCaricare.toStdString(),
                  (posta ? Radice(QStringLiteral("Kest/ConfigLPG/cliente.var")) : QString()).toStdString());
        EXPECT_EQ(mdi->LoadedFile.toStdString(), posta ? " [cliente.var] " : "");
        EXPECT_EQ(mdi->windowTitle().toStdString(), (Lingue.Voce(0) + VersioneProgramma + c.marca + mdi->LoadedFile).toStdString());
    }
}

// The caption names a configuration file once the save has written it, and only then: a save that
// failed, or that working offline refuses, leaves the caption naming the file the pages show.
TEST_F(MainWindowTest, TheCaptionNamesASavedFileOnlyOnceItIsWritten) {
    Connetti();
    // Saving takes two steps: the button posts the request, and the tick carries it out. The
    // caption can therefore be judged only after the tick.
    auto salva = [&](const QString& path) {
        dialogs::setChooser([path](const dialogs::FileRequest&) { return path; });
        mdi->frmFirmware->CmdSave_Click();
        dialogs::setChooser(nullptr);
        Tick();
    };
    const QString primo = Radice(QStringLiteral("Kest/ConfigLPG/primo.var"));
    salva(primo);
    // The good save must really have worked. Otherwise the failing cases below would have no
    // earlier name to preserve.
    ASSERT_TRUE(QFile::exists(primo));
    ASSERT_EQ(mdi->LoadedFile, QStringLiteral(" [primo.var] "));
    EXPECT_EQ(mdi->windowTitle(), Lingue.Voce(0) + VersioneProgramma + mdi->LoadedFile);

    struct Caso {
        const char* nome;
        std::function<void()> prepara;
        QString path;
    };
    const QString secondo = Radice(QStringLiteral("Kest/ConfigLPG/secondo.var"));
    // Nothing in the loop undoes a case's preparation. The offline case changes the connection
    // state itself and so comes last.
    const Caso casi[] = {
        {"the unit does not answer a read", [&] { link->failUnitCommand(EcuLeggiMappa, fake::Fault::StatusZero); }, secondo},
        // Its folder would have to be made inside a file.
        {"the file cannot be written", [] {}, primo + QStringLiteral("/secondo.var")},
        {"working offline", [] { ModMain::StatoComunicazione = StatoScollegato; }, secondo},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        c.prepara();
        salva(c.path);
        // Confirms that the save did fail, so the unchanged caption is being tested under the
        // right condition.
        EXPECT_FALSE(QFile::exists(c.path));
        EXPECT_EQ(mdi->LoadedFile, QStringLiteral(" [primo.var] "));
        EXPECT_TRUE(mdi->windowTitle().endsWith(QStringLiteral(" [primo.var] "))) << mdi->windowTitle().toStdString();
        EXPECT_FALSE(mdi->windowTitle().contains(QStringLiteral("secondo"))) << mdi->windowTitle().toStdString();
    }
}

TEST_F(MainWindowTest, CancellingTheDialogChangesNothingAndCngUnitsStartInTheCngFolder) {
    // With this value in the configuration block the dialog must open in the CNG folder. The test
    // for opening a configuration, which does not set it, expects the LPG one.
    ModBlck::Blocchi[BloccoConfigurazione].Val[33] = 0x20;
    dialogs::FileRequest asked;
    dialogs::setChooser([&](const dialogs::FileRequest& r) {
        asked = r;
        // An empty path is how the chooser reports that the dialog was cancelled.
        return QString();
    });
    const QString title = mdi->windowTitle();
    mdi->frmFirmware->CmdSave_Click();
    dialogs::setChooser(nullptr);
    EXPECT_EQ(asked.folder, ModMain::CartellaConfigCng);
    // Cancelling must stop before anything is posted; a request with an empty path would otherwise
    // run at the next tick.
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_TRUE(mdi->LoadedFile.isEmpty());
    EXPECT_EQ(mdi->windowTitle(), title);
}

// The buttons only set flags. The update flag goes from 0 to 1 when an update is asked for and to
// 2 when it is cancelled, and the first click, made while unconnected, must leave it at 0.
TEST_F(MainWindowTest, TheServicePagesFlagButtons) {
    ModMain::StatoComunicazione = StatoScollegato;
    mdi->frmFirmware->CmdUpdate_Click();
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);   // nothing while unconnected
    ModMain::StatoComunicazione = StatoConnesso;
    mdi->frmFirmware->CmdUpdate_Click();
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 1);
    mdi->frmFirmware->CmdRun_Click();
    EXPECT_EQ(ModMain::FlagLavoraScollegato, 1);
    // Navigation is locked by hand here, so that the cancel button has something to release.
    // Without it the two checks at the end would pass on a button that does nothing.
    mdi->AbilitaNavigazione(false);
    mdi->frmFirmware->CmdCancel_Click();
    EXPECT_EQ(ModMain::FlagAggiornaFirmware, 2);
    EXPECT_TRUE(mdi->frmSchermate->isEnabled());
    EXPECT_TRUE(mdi->frmCommutatore->isEnabled());
}

TEST_F(MainWindowTest, TheLanguageListSelectsTheCurrentLanguageWithoutSwitching) {
    // UboundLingue gives the highest index, so the number of languages is one more. Of the seven
    // option buttons, those from that number on must be hidden.
    const int n = Lingue.UboundLingue() + 1;
    ASSERT_GE(n, 2);
    for (int j = 0; j < 7; ++j) EXPECT_EQ(Visibile(mdi->frmFirmware->OptLng[j]), j < n) << j;
    EXPECT_TRUE(mdi->frmFirmware->OptLng[0]->isChecked());
    EXPECT_EQ(mdi->frmFirmware->OptLng[1]->text(), Lingue.NomeLingua(1));
}

TEST_F(MainWindowTest, ChoosingALanguageReTextsTheWindowsAndShowsThePageAgain) {
    // The minimum-time group of the injector page has its caption from the start.
    const QString gruppoMinimo = QStringLiteral("[Frm_InjSet]");
    // The text must exist in the dictionary, since an empty caption would match an empty entry and
    // prove nothing.
    EXPECT_FALSE(Lingue.VoceSezione(gruppoMinimo, 12).isEmpty());
    EXPECT_EQ(mdi->frmInjSet->FrmCmbMinOn->title(), Lingue.VoceSezione(gruppoMinimo, 12));
    mdi->SelezioneScheda(PaginaConfigurazione);
    // Emptied just before the change, so the first entry afterwards is the first thing the
    // language change prepared.
    calls.clear();
    mdi->frmFirmware->OptLng[1]->click();
    EXPECT_EQ(Lingue.IdLingua(), 1);
    EXPECT_EQ(mdi->windowTitle(), Lingue.VoceDizionario(1, 0) + VersioneProgramma);
    EXPECT_EQ(mdi->frmInjSet->FrmCmbMinOn->title(), Lingue.VoceSezione(gruppoMinimo, 12));
    // If both dictionaries had the same title, the check of the window's title above could not
    // tell whether the language had changed.
    EXPECT_NE(Lingue.VoceDizionario(1, 0), Lingue.VoceDizionario(0, 0));
    const int marker = Lingue.IndiceSezione(QStringLiteral("[FrmSchermate]"));
    EXPECT_EQ(mdi->frmSchermate->SSTab1->TabCaption(0), Lingue.VoceDizionario(1, marker + 1));
    EXPECT_EQ(mdi->frmFirmware->CmdRun->text(), Lingue.VoceSezione(QStringLiteral("[FrmMisc]"), 8));
    EXPECT_EQ(mdi->frmAbout->CmdExitfromAbout->text(), Lingue.VoceDizionario(1, 57));   // set by the service page
    // An assertion and not an expectation, because front() on an empty vector is undefined
    // behaviour.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), QStringLiteral("FrmConfig.CaricaLingua"));   // the page in view, prepared again
}

TEST_F(MainWindowTest, TheInjectorModeListsFollowALanguageChangeAndKeepTheirChoice) {
    FrmInjSet* p = mdi->frmInjSet;
    // An index other than the first, so a list that is refilled and falls back to its first item
    // is caught.
    p->CmbSelect[2]->setCurrentIndex(2);
    const int marcatore = Lingue.IndiceSezione(QStringLiteral("[Frm_InjSet]"));
    mdi->frmFirmware->OptLng[1]->click();   // English to Italian
    // The marker is looked up again after the change, so the test does not rely on the section
    // starting at the same index in both languages.
    const int italiano = Lingue.IndiceSezione(QStringLiteral("[Frm_InjSet]"));
    QStringList inglese, attesi;   // in the list's order: the first text, the third, the second
    // The lists do not follow the dictionary's order: items 0, 1 and 2 take the texts at offsets
    // 5, 7 and 6 from the marker.
    for (int scostamento : {5, 7, 6}) {
        inglese << Lingue.VoceDizionario(0, marcatore + scostamento);
        attesi << Lingue.VoceDizionario(1, italiano + scostamento);
    }
    // The texts must differ between the languages, or lists left in English would pass.
    ASSERT_NE(attesi, inglese);
    for (QComboBox* modi : p->CmbSelect) {
        QStringList voci;
        for (int k = 0; k < modi->count(); ++k) voci << modi->itemText(k);
        EXPECT_EQ(voci, attesi);
    }
    EXPECT_EQ(p->CmbSelect[2]->currentIndex(), 2);
}

// Each caption of the page in view and of the bars beside it (labels, buttons, frames, list items) with
// its font size and place; a live value (a number, or nothing yet) by its font and place only.
std::vector<std::string> Didascalie(MDIFrm& m) {
    std::vector<std::string> v;
    // Only the windows in view are described, so the main window must be shown and the wanted page
    // selected before this is called.
    for (QWidget* finestra : m.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!finestra->isVisible()) continue;
        // Numbers the described controls within each window, so that those without an object name
        // can still be told apart in a failure message.
        int n = 0;
        for (QWidget* w : finestra->findChildren<QWidget*>()) {
            QString testo;
            if (auto* l = qobject_cast<QLabel*>(w)) testo = l->text();
            else if (auto* b = qobject_cast<QAbstractButton*>(w)) testo = b->text();
            else if (auto* g = qobject_cast<QGroupBox*>(w)) testo = g->title();
            else if (auto* c = qobject_cast<QComboBox*>(w)) testo = c->itemText(c->count() - 1);   // "" when empty
            else continue;
            // The test for an empty text comes first, since there is then no first character to
            // read. Values such as "1234" or "---" vary with the unit's data and not with the
            // language, so they are replaced by a fixed text.
            if (testo.isEmpty() || testo[0].isDigit() || testo[0] == u'-') testo = QStringLiteral("(no caption)");
            const QRect r = w->geometry();
            // Font size and geometry are part of the line, so two runs agree only if each caption
            // was also fitted in the same way.
            v.push_back(QStringLiteral("%1 #%2 %3: \"%4\" %5 pt at %6,%7 %8x%9")
                            .arg(QString::fromLatin1(finestra->metaObject()->className()))
                            .arg(n++)
                            .arg(w->objectName(), testo)
                            .arg(w->font().pointSizeF())
                            .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height())
                            .toStdString());
        }
    }
    return v;
}

// Uses a freshly built window as the reference, so no sizes need to be written into the test. A
// caption shrunk to fit the English text and not refitted for the Italian one shows up as a
// difference.
TEST_F(MainWindowTest, AfterALanguageChangeEveryCaptionIsFittedAsAfterAFreshStartInThatLanguage) {
    const int32_t pagine[] = {PaginaGenerale, PaginaConfigurazione, PaginaParametri, PaginaCompensazioni,
                              PaginaLambda,   PaginaTaratura,       PaginaMappaFasce, PaginaErrori,
                              PaginaServizio, PaginaIniettori,      PaginaLogger};
    // Both runs go through the same pages in the same order, so their results can be compared
    // index by index.
    auto ognipagina = [&] {
        std::vector<std::vector<std::string>> v;
        for (int32_t p : pagine) {
            mdi->SelezioneScheda(p);
            v.push_back(Didascalie(*mdi));
        }
        return v;
    };
    mdi->resize(1024, 740);
    mdi->show();
    // The language changes with the lambda page in view, so the other pages are re-texted while
    // hidden and are visited only afterwards.
    mdi->SelezioneScheda(PaginaLambda);
    mdi->frmFirmware->OptLng[1]->click();   // English to Italian
    const auto dopoIlCambio = ognipagina();

    // The old window is destroyed first. Assigning the new one directly would build it while the
    // old one still existed.
    mdi.reset();
    mdi = fake::FinestraDiProva();   // started in Italian
    // The same size as in the first run, since the places and sizes being compared depend on it.
    mdi->resize(1024, 740);
    mdi->show();
    const auto daCapo = ognipagina();

    for (size_t p = 0; p < std::size(pagine); ++p) {
        SCOPED_TRACE(pagine[p]);
        // The lists must be equally long before they are read in parallel, or the loop could read
        // past the end of the shorter one.
        ASSERT_EQ(dopoIlCambio[p].size(), daCapo[p].size());
        for (size_t i = 0; i < daCapo[p].size(); ++i)
            EXPECT_EQ(dopoIlCambio[p][i], daCapo[p][i]) << "after the change, then after a fresh start";
    }
}

}  // namespace
