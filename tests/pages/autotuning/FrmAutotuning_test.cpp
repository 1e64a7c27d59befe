// The autotuning page: its texts, the start button (ignored while working unconnected), the step
// flash and beep, the lamp, the sample bars, the injector-type buttons and the result slider's bands.
#include "pages/autotuning/FrmAutotuning.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "pages/autotuning/ModTaratura.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include "ui/Geometry.h"
#include "ui/Shape.h"
#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QTemporaryDir>
#include <vector>

namespace {

// A press and release of the left button in the middle of a widget.
void Clic(QWidget* w) {
    // The events go straight to the widget through sendEvent, so the button's handlers have
    // already run when Clic returns and a test can check the result on its next line. A disabled
    // button ignores both events, as it would a real click.
    const QPointF p(w->width() / 2.0, w->height() / 2.0);
    QMouseEvent press(QEvent::MouseButtonPress, p, w->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    // At a release the button that caused the event is still named, but the set of buttons held
    // down is already empty, hence LeftButton followed by NoButton.
    QMouseEvent release(QEvent::MouseButtonRelease, p, w->mapToGlobal(p), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// Gives every test a freshly built page. The language, the connection state, the run flag and the
// injector types are globals that outlive a test, so SetUp puts them back to known values before
// the page is constructed.
class PaginaTaratura : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        Lingua(0);
        Lingue.SetPathDizionario(QStringLiteral(ROOT_DIR "/lng/Dm3.diz"));
        ASSERT_TRUE(Lingue.LoadDizionario());
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ModMain::StatoComunicazione = StatoConnesso;
        ModMain::FlagAvviaTaratura = 0;
        // -1 stands for no type chosen; with it Resizethebar leaves the page alone, which the test
        // of the result bands relies on.
        ModTaratura::TipoIniettoreScelto = -1;
        // The position in this list is the number a type's button stores when clicked. The two
        // limits are the upper and the lower edge of the correct band: Standard is correct between
        // 2000 and 3000.
        ModBlck::TipiIniettore = {tipo("Standard", 3000, 2000), tipo("Fast", 7000, 3500), tipo("High flow", 7800, 4000)};
        pagina = std::make_unique<FrmAutotuning>();
        pagina->resize(1000, 620);
        // Records the frequency and length of every beep instead of sounding it, so a test can
        // count and compare them.
        pagina->Beep = [this](int f, int ms) { beep.push_back({f, ms}); };
        pagina->show();
        // Lets the pending show and resize events through; the tests that measure widths and
        // positions need a page that is already laid out.
        QApplication::processEvents();
    }
    // Members are destroyed in reverse order, so beep would go before pagina. Dropping the page
    // here makes sure it is gone while the vector captured by its Beep function still exists.
    void TearDown() override { pagina.reset(); }
    // Selects a language by writing its number to a small file in the temporary directory and
    // pointing Lingue at it. Opening for writing truncates, so a second call replaces the first
    // choice. The page keeps its old texts until CaricaLingua is called.
    void Lingua(int id) {
        const QString con = dir.filePath(QStringLiteral("Dm3.con"));
        QFile f(con);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray::number(id) + "\r\n");
        // Closed before the path is handed over, so that the number is on disk when Lingue reads
        // it.
        f.close();
        Lingue.SetPathAttualeLingua(con);
    }
    static TipoIniettore tipo(const char* nome, int32_t l1, int32_t l2) {
        TipoIniettore t;
        t.Nome = QString::fromLatin1(nome);
        t.LimiteTaratura1 = l1;
        t.LimiteTaratura2 = l2;
        return t;
    }
    // The expected text is looked up in the loaded dictionary, by offset within the page's
    // section, so the tests hold no caption of their own and follow the language in force.
    static QString Sezione(int offset) { return Lingue.VoceSezione(QStringLiteral("[Frm_AutoTuning]"), offset); }

    QTemporaryDir dir;
    std::unique_ptr<FrmAutotuning> pagina;
    std::vector<std::pair<int, int>> beep;
};

// Goes through languages 0 and 1 on the same page object, so the second pass also proves that
// texts already on show are replaced.
TEST_F(PaginaTaratura, EveryCaptionComesFromItsOffsetAndALanguageChangeReloadsThem) {
    QStringList avvio;
    for (int lingua : {0, 1}) {
        Lingua(lingua);
        pagina->CaricaLingua();
        SCOPED_TRACE(lingua);
        EXPECT_EQ(pagina->Str_VeicoloSpento, Sezione(3));
        EXPECT_EQ(pagina->Str_InizioTaratura, Sezione(4));
        EXPECT_EQ(pagina->LblCalMsg->text(), QStringLiteral("\n\n") + Sezione(4));
        EXPECT_EQ(pagina->lblToosmall->text(), Sezione(5));
        EXPECT_EQ(pagina->Str_TempBassaTaratura, Sezione(6));
        // The run appends " (< T)" to it: the text itself must bring no brackets of its own.
        EXPECT_FALSE(Sezione(6).contains(QLatin1Char('('))) << Sezione(6).toStdString();
        EXPECT_EQ(pagina->Str_StopTaratura, Sezione(7));
        EXPECT_EQ(pagina->lblCorrect->text(), Sezione(8));
        EXPECT_EQ(pagina->Str_SelInj, Sezione(9));
        EXPECT_EQ(pagina->lblToobig->text(), Sezione(11));
        EXPECT_EQ(pagina->CmdCalStart->text(), Sezione(12));
        EXPECT_EQ(pagina->CmdCalCancel->text(), Sezione(13));
        EXPECT_EQ(pagina->CmdCalOk->text(), Sezione(14));
        EXPECT_EQ(pagina->LblTaraTbenz->text(), Sezione(15));
        EXPECT_EQ(pagina->LblTaraTGas->text(), Sezione(16));
        EXPECT_EQ(pagina->LblTaraCorr->text(), Sezione(17));
        EXPECT_EQ(pagina->FrmINJMeas->title(), Sezione(18));
        // Both sides of the comparisons above come from the dictionary, and a lookup that found
        // nothing would make them equal as two empty strings. This rules that out for the start
        // caption.
        EXPECT_FALSE(Sezione(12).isEmpty());
        avvio << pagina->CmdCalStart->text();
    }
    // Without this the loop would also pass if the language number had no effect, since page and
    // expectation would then be wrong together.
    EXPECT_NE(avvio[0], avvio[1]);
}

// Start arms the run; working unconnected it arms nothing and changes nothing on the page, but a notice says why.
TEST_F(PaginaTaratura, StartArmsTheRunUnlessWorkingUnconnected) {
    EXPECT_TRUE(pagina->CmdCalStart->isEnabled());
    EXPECT_FALSE(pagina->CmdCalCancel->isEnabled());
    EXPECT_FALSE(pagina->CmdCalOk->isEnabled());

    // Installed before the click, so that the notice is recorded in prompts and no real box waits
    // for a user.
    auto prompts = fake::ScriptedPrompt::install();
    ModMain::StatoComunicazione = StatoScollegato;
    const QString messaggio = pagina->LblCalMsg->text();
    Clic(pagina->CmdCalStart);
    EXPECT_EQ(ModMain::FlagAvviaTaratura, 0);
    EXPECT_TRUE(pagina->CmdCalStart->isEnabled());
    EXPECT_FALSE(pagina->CmdCalCancel->isEnabled());
    EXPECT_EQ(pagina->LblCalMsg->text(), messaggio);
    ASSERT_EQ(prompts->shown.size(), 1u);
    ASSERT_EQ(prompts->notices.size(), 1u);
    EXPECT_EQ(prompts->notices[0].text, ModTaratura::Messaggio(ModTaratura::Testo::NonAvviataScollegato));
    EXPECT_EQ(prompts->notices[0].title, Lingue.Voce(0));
    // The presenter and notifier are global hooks, cleared here so that the scripted ones do not
    // stay in force for the rest of the test.
    prompt::setPresenter(nullptr);
    prompt::setNotifier(nullptr);

    ModMain::StatoComunicazione = StatoConnesso;
    // Leftovers of an earlier run, all different from what a start must set. The checks below can
    // pass only if the click itself resets them: phase 4 to 0, speed 1 to 200, temperature 1 to
    // 50.
    ModTaratura::FlagAnnullaTaratura = true;
    ModTaratura::FaseTaratura = 4;
    ModTaratura::RpmMinimi = 1;
    ModTaratura::TempTaratura = 1;
    Clic(pagina->CmdCalStart);
    EXPECT_EQ(ModMain::FlagAvviaTaratura, 1);
    EXPECT_FALSE(ModTaratura::FlagAnnullaTaratura);
    EXPECT_EQ(ModTaratura::FaseTaratura, 0);
    EXPECT_EQ(ModTaratura::RpmMinimi, 200);
    EXPECT_EQ(ModTaratura::TempTaratura, 50);
    EXPECT_FALSE(pagina->CmdCalStart->isEnabled());
    EXPECT_TRUE(pagina->CmdCalCancel->isEnabled());
    EXPECT_TRUE(pagina->ShpLampa->isHidden());

    Clic(pagina->CmdCalCancel);
    EXPECT_TRUE(ModTaratura::FlagAnnullaTaratura);
    // OK is disabled when the page opens and would swallow the click. No run is driven here to
    // enable it, so the test does so by hand.
    pagina->CmdCalOk->setEnabled(true);
    ModTaratura::FlagConfermaTaratura = false;
    Clic(pagina->CmdCalOk);
    EXPECT_TRUE(ModTaratura::FlagConfermaTaratura);
}

TEST_F(PaginaTaratura, StartWithAParameterFileCutShortNamesWhatItLacksAndAsks) {
    auto prompts = fake::ScriptedPrompt::install();
    // The path is a global that SetUp does not restore, so the test keeps the old value and puts
    // it back at its end.
    const QString salvato = ModMain::PathParaTun;
    ModMain::PathParaTun = dir.filePath(QStringLiteral("ParaTun.txt"));
    QFile f(ModMain::PathParaTun);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("Rpm minimi=400\r\nAttesa minimo ms=400\r\nNum Campioni minimo=4\r\n");
    f.close();
    const QStringList mancanti = ModTaratura::ChiaviMancanti(ModMain::PathParaTun);
    // With an empty list the loop over the missing keys would check nothing and still pass.
    ASSERT_FALSE(mancanti.isEmpty());

    // No has to come first: it leaves the start button enabled for the second click, whereas Yes
    // disables it.
    for (const prompt::Answer risposta : {prompt::Answer::No, prompt::Answer::Yes}) {
        prompts->shown.clear();
        prompts->answers = {risposta};
        Clic(pagina->CmdCalStart);
        ASSERT_EQ(prompts->shown.size(), 1u);
        const prompt::Box& box = prompts->shown[0];
        EXPECT_EQ(box.buttons, prompt::Buttons::YesNo);
        EXPECT_TRUE(box.text.contains(QDir::toNativeSeparators(ModMain::PathParaTun)));
        for (const QString& chiave : mancanti) EXPECT_TRUE(box.text.contains(chiave)) << chiave.toStdString();
        EXPECT_FALSE(box.text.contains(QStringLiteral("Rpm minimi")));
        // No leaves the page as it was; Yes starts the run as any start does.
        const bool avviata = risposta == prompt::Answer::Yes;
        EXPECT_EQ(ModMain::FlagAvviaTaratura, avviata ? 1 : 0);
        EXPECT_EQ(pagina->CmdCalStart->isEnabled(), !avviata);
        EXPECT_EQ(pagina->CmdCalCancel->isEnabled(), avviata);
    }

    // A whole file starts without a question.
    ModMain::FlagAvviaTaratura = 0;
    pagina->CmdCalStart->setEnabled(true);
    ModMain::PathParaTun = QStringLiteral(ROOT_DIR "/lng/ParaTun.txt");
    prompts->shown.clear();
    Clic(pagina->CmdCalStart);
    EXPECT_TRUE(prompts->shown.empty());
    EXPECT_EQ(ModMain::FlagAvviaTaratura, 1);
    ModMain::PathParaTun = salvato;
    prompt::setPresenter(nullptr);
}

TEST_F(PaginaTaratura, ANewStepFlashesGreenBeepsAndFadesToWhite) {
    pagina->LblCalStep->setText(QStringLiteral("\nPhase 1"));
    // Setting the text is enough to trigger the beep and the flash, before control returns here;
    // no event loop has to run.
    ASSERT_EQ(beep.size(), 1u);
    EXPECT_EQ(beep[0], std::make_pair(600, 100));
    EXPECT_EQ(pagina->SfondoPasso(), 0x00FF00u);
    EXPECT_TRUE(pagina->TimerFlash->isActive());
    // Green stays at FF while the other two channels climb by 0x55 a tick: 00, 55, AA, FF. Three
    // ticks therefore reach white, and the last one stops the timer.
    const std::vector<uint32_t> dissolvenza = {0x55FF55, 0xAAFFAA, 0xFFFFFF};
    for (uint32_t atteso : dissolvenza) {
        // The handler is called directly, so the test neither waits for the timer nor depends on
        // its interval.
        pagina->TimerFlash_Timer();
        EXPECT_EQ(pagina->SfondoPasso(), atteso);
    }
    EXPECT_FALSE(pagina->TimerFlash->isActive());
    // The same caption again is no change.
    pagina->LblCalStep->setText(QStringLiteral("\nPhase 1"));
    EXPECT_EQ(beep.size(), 1u);
}

TEST_F(PaginaTaratura, TheLampShowsAndBlinksOnlyWhileAsked) {
    // The argument works inversely to the lamp: false shows it and lets it blink, true hides it.
    pagina->LampeggioInTaratura(false);
    EXPECT_FALSE(pagina->ShpLampa->isHidden());
    const int prima = pagina->ShpLampa->fillStyle();
    pagina->LampeggioInTaratura(false);   // within 250 ms: no toggle
    EXPECT_EQ(pagina->ShpLampa->fillStyle(), prima);
    pagina->LampeggioInTaratura(true);
    EXPECT_TRUE(pagina->ShpLampa->isHidden());
}

TEST_F(PaginaTaratura, SampleBarsShowTheTimeOnATenMillisecondScale) {
    pagina->FrmStatoTara->show();
    // Times are in microseconds and the full width stands for 10 ms: 2450 is written as 2.45 and
    // fills 0.245 of the picture. The second argument picks the paler of the bar's two colours
    // when true.
    pagina->VisualizzaTempiCampionamentoBenzina(2450, true);
    EXPECT_EQ(pagina->LblTaraTbenzVal->text(), QStringLiteral("2.45 (ms)"));
    EXPECT_NEAR(pagina->ShpTaraTbenz->width(), pagina->PctTaraTbenz->width() * 0.245, 1.0);
    EXPECT_EQ(pagina->ShpTaraTbenz->backColor(), 0x8080FFu);
    pagina->VisualizzaTempiCampionamentoBenzina(2450, false);
    EXPECT_EQ(pagina->ShpTaraTbenz->backColor(), 0x0000FFu);
    pagina->VisualizzaTempiCampionamentoGas(5000, true);
    // Trailing zeros are dropped: 5000 reads as 5, not 5.00.
    EXPECT_EQ(pagina->LblTaraTgasVal->text(), QStringLiteral("5 (ms)"));
    EXPECT_NEAR(pagina->ShpTaraTGas->width(), pagina->PctTaraTGas->width() * 0.5, 1.0);
    EXPECT_EQ(pagina->ShpTaraTGas->backColor(), 0x80FF80u);
    pagina->VisualizzaTempiCampionamentoGas(5000, false);
    EXPECT_EQ(pagina->ShpTaraTGas->backColor(), 0x00FF00u);
    // The bar keeps its share of the picture when the page is resized.
    pagina->resize(1400, 900);
    // Delivers the resize to the page. The time is not sent again, so the bar has to be refitted
    // from what the page already holds.
    QApplication::processEvents();
    EXPECT_NEAR(pagina->ShpTaraTbenz->width(), pagina->PctTaraTbenz->width() * 0.245, 1.0);
}

TEST_F(PaginaTaratura, InjectorButtonsOneAClickEachInARowBeforeCancel) {
    pagina->CaricaSceltaTipoIniettori();
    ASSERT_EQ(pagina->CmdJet.size(), 3u);
    const double cancel = geom::twips(pagina->CmdCalCancel->x());
    // The room left of Cancel, less five gaps of 150 twips, is shared among the three buttons.
    // With Cancel at 9000 twips a button would be (9000 - 750) / 3 = 2750 wide, and the next would
    // start 2900 further on. The tolerance of 30 absorbs rounding to whole pixels.
    const double larghezza = (cancel - 150.0 * 5) / 3;
    for (size_t i = 0; i < 3; ++i) {
        QPushButton* b = pagina->CmdJet[i];
        EXPECT_EQ(b->text(), ModBlck::TipiIniettore[i].Nome);
        EXPECT_NEAR(geom::widthTw(b), larghezza, 30) << i;
        EXPECT_EQ(b->y(), pagina->CmdCalStart->y());
        if (i > 0) {
            EXPECT_NEAR(geom::twips(b->x()) - geom::twips(pagina->CmdJet[i - 1]->x()), larghezza + 150, 30);
        }
        b->show();
    }
    EXPECT_LT(pagina->CmdJet[2]->geometry().right(), pagina->CmdCalCancel->x());
    Clic(pagina->CmdJet[2]);
    EXPECT_EQ(ModTaratura::TipoIniettoreScelto, 2);
    // Loading again reuses the buttons.
    pagina->CaricaSceltaTipoIniettori();
    // A second load that added buttons instead of reusing them would give 6 here.
    EXPECT_EQ(pagina->CmdJet.size(), 3u);
}

TEST_F(PaginaTaratura, TheResultBlinksTheBandTheIdleGasTimeLiesIn) {
    pagina->FrmINJMeas->show();
    pagina->Resizethebar();   // no type chosen: nothing happens
    ModTaratura::TipoIniettoreScelto = 0;   // limits 3000 and 2000
    pagina->Resizethebar();
    EXPECT_EQ(pagina->SliIndicator->minimum(), 0);
    // 5000 is the two limits added together, so the correct band, 2000 to 3000, sits in the middle
    // with 2000 units on either side.
    EXPECT_EQ(pagina->SliIndicator->maximum(), 5000);
    // Twips per slider unit; the bands must be drawn to the slider's scale for its handle to point
    // into the right one.
    const double unita = geom::widthTw(pagina->SliIndicator) / 5000.0;
    EXPECT_NEAR(geom::widthTw(pagina->lblToobig), 2000 * unita, 30);
    EXPECT_NEAR(geom::widthTw(pagina->lblCorrect), 1000 * unita, 30);
    EXPECT_NEAR(geom::widthTw(pagina->lblToosmall), 2000 * unita, 30);
    EXPECT_EQ(pagina->lblToobig->x(), pagina->SliIndicator->x());
    // QRect's right() is the last pixel inside the rectangle, so one more is the first pixel after
    // it: the bands touch without a gap or an overlap.
    EXPECT_EQ(pagina->lblCorrect->x(), pagina->lblToobig->geometry().right() + 1);

    struct Caso {
        int valore;
        QLabel* lampeggia;
        uint32_t acceso, spento;
    };
    // The edges belong to the outer bands: 2000 itself is still too big and 3000 already too
    // small, so correct lies strictly between them.
    const std::vector<Caso> casi = {
        {2500, pagina->lblCorrect, 0x00FF00, 0xC0FFC0},
        {2000, pagina->lblToobig, 0x00FFFF, 0xC0FFFF},
        {3000, pagina->lblToosmall, 0x00FFFF, 0xC0FFFF},
    };
    for (const Caso& c : casi) {
        pagina->SliIndicator->setValue(c.valore);
        std::vector<uint32_t> visti;
        // Each pass is one tick of the blink timer, called by hand. The band in question must
        // change colour at every tick while the other two keep their pale shade.
        for (int t = 0; t < 4; ++t) {
            pagina->TmrLampeggio_Timer();
            visti.push_back(pagina->ColoreFascia(c.lampeggia));
            for (QLabel* altra : {pagina->lblToobig, pagina->lblCorrect, pagina->lblToosmall}) {
                if (altra == c.lampeggia) continue;
                EXPECT_EQ(pagina->ColoreFascia(altra), altra == pagina->lblCorrect ? 0xC0FFC0u : 0xC0FFFFu) << c.valore;
            }
        }
        EXPECT_NE(visti[0], visti[1]) << c.valore;
        EXPECT_EQ(visti[0], visti[2]) << c.valore;
        // Whether a case begins lit or pale depends on the ticks of the case before it, so either
        // order is accepted as long as both colours appear.
        EXPECT_TRUE((visti[0] == c.acceso && visti[1] == c.spento) || (visti[0] == c.spento && visti[1] == c.acceso))
            << c.valore;
    }
}

}  // namespace
