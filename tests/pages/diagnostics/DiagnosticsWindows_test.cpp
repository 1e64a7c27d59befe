// The error page and the unit-information page driven from the block table with the installed
// dictionary and report template: rows and texts, refresh, posts, freeze frame, report and panel.
#include "pages/diagnostics/ErrorLogic.h"
#include "pages/diagnostics/FrmAbout.h"
#include "pages/service/RecoveryMessages.h"
#include "pages/diagnostics/FrmError.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTextCursor>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace diagnostics;

namespace {

class Diagnostics : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        QFile con(dir_.filePath("Dm3.con"));
        ASSERT_TRUE(con.open(QIODevice::WriteOnly));
        con.write("0\r\n");
        con.close();
        Lingue.SetPathDizionario(QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/Dm3.diz"));
        Lingue.SetPathAttualeLingua(dir_.filePath("Dm3.con"));
        ASSERT_TRUE(Lingue.LoadDizionario());
        ModMain::PathAbout = QStringLiteral(TEST_SOURCE_DIR "/../data/root/lng/about.rtf");
        ModMain::RichiestaPendente = RicNessuna;
        ModBlck::Blocchi.assign(12, Blocco{});
        const int sizes[12] = {6, 50, 7, 43, 64, 8, 10, 10, 10, 10, 23, 71};
        for (int i = 0; i < 12; ++i) ModBlck::Blocchi[i].Val.assign(sizes[i], 0);
        ModBlck::Blocco1Filtrato = ModBlck::Blocchi[BloccoMisure];
        prompt::setPresenter([this](const prompt::Box& b) {
            boxes_.push_back(b);
            return prompt::Answer::Ok;
        });
        prompt::setNotifier([this](const prompt::Box& b) { boxes_.push_back(b); });
    }
    void TearDown() override {
        prompt::setPresenter(nullptr);
        prompt::setNotifier(nullptr);
    }

    static int32_t& B(int blocco, int e) { return ModBlck::Blocchi[blocco].Val[e]; }
    static QString Stato(const FrmError& f, int riga, int stato) { return f.GrdErr->TextMatrix(riga, 4 + stato); }

    QTemporaryDir dir_;
    std::vector<prompt::Box> boxes_;
};

TEST_F(Diagnostics, TheErrorRowsAndTextsComeFromTheDictionary) {
    FrmError f;
    EXPECT_EQ(f.NumeroErroriEcu, 24);
    EXPECT_EQ(f.GrdErr->Rows(), 25);
    EXPECT_EQ(f.GrdErr->TextMatrix(0, 0), "#");
    EXPECT_EQ(f.GrdErr->TextMatrix(0, 1), "Description");
    EXPECT_EQ(f.GrdErr->TextMatrix(1, 0), "Err 00");
    EXPECT_EQ(f.GrdErr->TextMatrix(12, 0), "Err 11");
    EXPECT_FALSE(f.GrdErr->TextMatrix(1, 1).isEmpty());
    EXPECT_EQ(f.CmdPageErrFrz->text(), "Freeze frame");
    EXPECT_EQ(f.CmdErrInjCanc->text(), "Clear errors");
    EXPECT_EQ(f.GrdFrz->TextMatrix(0, 1), "Value");
    EXPECT_EQ(f.GrdFrz->TextMatrix(1, 0), "Petrol injection time");
    EXPECT_EQ(f.lblPressGas->text(), "Gas pressure (bar): ----");
}

TEST_F(Diagnostics, WithoutTheEndMarkerThePageKeepsItsPlaceholders) {
    QFile diz(dir_.filePath("Dm3.diz"));
    ASSERT_TRUE(diz.open(QIODevice::WriteOnly));
    diz.write("###\r\n#English&0&\r\n[ERROR_ECU_max_255]\r\nOne?a|b|c\r\n[FrmErrEcu]\r\nD\r\n");
    diz.close();
    Lingue.SetPathDizionario(dir_.filePath("Dm3.diz"));
    ASSERT_TRUE(Lingue.LoadDizionario());
    FrmError f;
    EXPECT_EQ(f.NumeroErroriEcu, -1);
    EXPECT_TRUE(f.CmdPageErrFrz->text().startsWith("### "));
    EXPECT_TRUE(f.GrdErr->TextMatrix(1, 1).isEmpty());
    f.VisualizzaErrori();
    EXPECT_EQ(f.ColorePulsantePagina(), ColoreFacciaPulsante);
}

TEST_F(Diagnostics, RefreshShowsStatesPressureAndTheIndicator) {
    FrmError f;
    B(BloccoErrori, 20) = 5;
    B(BloccoErrori, 0) = 1;
    B(BloccoErrori, 1 + 32) = 2;
    B(BloccoErrori, 2) = 3;
    ModBlck::Blocco1Filtrato.Val[33] = 1250;
    // A unit that answers: what the table holds is what it reports now.
    ModMain::StatoComunicazione = StatoConnesso;
    ModPipe::RispostaStato = 1;
    f.VisualizzaErrori();
    EXPECT_EQ(f.GrdErr->TextMatrix(21, 2), " Inj 5" + Stato(f, 21, 1));
    EXPECT_EQ(f.GrdErr->TextMatrix(21, 3), Stato(f, 21, 0));
    EXPECT_EQ(f.GrdErr->TextMatrix(1, 2), Stato(f, 1, 1));
    EXPECT_EQ(f.GrdErr->TextMatrix(2, 3), Stato(f, 2, 2));
    EXPECT_EQ(f.GrdErr->TextMatrix(3, 2), Stato(f, 3, 0));
    EXPECT_EQ(f.lblPressGas->text(), "Gas pressure (bar): 1.25");
    EXPECT_EQ(f.ColorePulsantePagina(), ColoreArancio);

    // Only error 19 present: the indicator goes back to button face.
    ModBlck::Blocchi[BloccoErrori].Val.assign(64, 0);
    B(BloccoErrori, 19) = 1;
    f.VisualizzaErrori();
    EXPECT_EQ(f.GrdErr->TextMatrix(20, 2), Stato(f, 20, 1));
    EXPECT_EQ(f.ColorePulsantePagina(), ColoreFacciaPulsante);

    // Without a unit that answers (working offline on the last unit's table, or a file's) no error is known to be
    // present now, nor the gas pressure; the stored ones are the memory as it was read, and light the indicator.
    for (const bool memorizzato : {false, true}) {
        ModBlck::Blocchi[BloccoErrori].Val.assign(64, 0);
        B(BloccoErrori, 0) = 1;
        if (memorizzato) B(BloccoErrori, 2 + 32) = 1;
        ModMain::StatoComunicazione = StatoScollegato;
        f.VisualizzaErrori();
        EXPECT_EQ(f.GrdErr->TextMatrix(1, 2), QStringLiteral("---"));
        EXPECT_EQ(f.GrdErr->TextMatrix(3, 3), Stato(f, 3, memorizzato ? 1 : 0));
        EXPECT_EQ(f.lblPressGas->text(), "Gas pressure (bar): ----");
        EXPECT_EQ(f.ColorePulsantePagina(), memorizzato ? ColoreArancio : ColoreFacciaPulsante) << memorizzato;
    }
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModPipe::RispostaStato = 0;
}

TEST_F(Diagnostics, ClearingNeedsTheKeyAndAFreeSlot) {
    FrmError f;
    f.CmdErrInjCanc_Click();
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_EQ(boxes_[0].text, Lingue.Voce(42));
    EXPECT_EQ(boxes_[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    B(BloccoMisure, 37) = 0x01;
    f.CmdErrInjCanc_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicCancellaErrori);
    // The page's own freeze-frame read gives way to it; another change waiting keeps the slot.
    ModMain::RichiestaPendente = RicLeggiFreezeFrame;
    f.CmdErrInjCanc_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicCancellaErrori);
    ModMain::RichiestaPendente = RicScriviBlocco2;
    f.CmdErrInjCanc_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco2);
    ASSERT_EQ(boxes_.size(), 2u);
    EXPECT_TRUE(boxes_[1].text.contains("was not stored")) << "the click refused is said";
}

TEST_F(Diagnostics, TheDiagnosisBoxPostsOnlyTheUsersChange) {
    FrmError f;
    ModBlck::ModificheBlocco2 = ModBlck::ListaVuota();
    B(BloccoStato, 2) = 0x40 | 0x01;
    f.AggiornaAbilitazioni();
    EXPECT_EQ(f.ChkAbilDiag->checkState(), Qt::Checked);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    f.ChkAbilDiag->click();   // the user unticks it
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco2);
    ASSERT_EQ(ModBlck::ModificheBlocco2.size(), 1u);
    EXPECT_EQ(ModBlck::ModificheBlocco2[0].Valore, 0);
    EXPECT_EQ(ModBlck::ModificheBlocco2[0].Indice, 2);
    EXPECT_EQ(ModBlck::ModificheBlocco2[0].Maschera, 0x40);

    // A click while another change is pending posts nothing; the box goes back to the unit's state.
    ModMain::RichiestaPendente = RicScriviBlocco3;
    f.ChkAbilDiag->click();
    EXPECT_EQ(f.ChkAbilDiag->checkState(), Qt::Checked);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
    EXPECT_EQ(ModBlck::ModificheBlocco2[0].Valore, 0);

    // The page's own freeze-frame read waiting in the slot gives way to the click.
    ModMain::RichiestaPendente = RicLeggiFreezeFrame;
    f.ChkAbilDiag->click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco2);
    EXPECT_EQ(ModBlck::ModificheBlocco2[0].Valore, 0);
}

TEST_F(Diagnostics, ThePageButtonSwitchesGridsAndCaptions) {
    FrmError f;
    f.show();
    f.CmdPageErrFrz_Click();
    EXPECT_TRUE(f.GrdFrz->isVisible());
    EXPECT_FALSE(f.GrdErr->isVisible());
    EXPECT_EQ(f.CmdPageErrFrz->text(), "Error list");
    f.CmdPageErrFrz_Click();
    EXPECT_FALSE(f.GrdFrz->isVisible());
    EXPECT_EQ(f.CmdPageErrFrz->text(), "Freeze frame");
}

TEST_F(Diagnostics, FreezeFrameReadCycleAndRedraw) {
    FrmError f;
    ModBlck::CostanteGiri = 15000000.0f;
    f.AggiornaVisualizzazioniFreeze();
    EXPECT_EQ(ModMain::RichiestaPendente, RicLeggiFreezeFrame);
    ModMain::RichiestaPendente = RicNessuna;
    f.AggiornaVisualizzazioniFreeze();
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna) << "the next read is six seconds away";

    // No error: a new reply is shown as dashes.
    ModBlck::Blocchi[BloccoFreezeFrame].Risposta = "reply-1";
    B(BloccoFreezeFrame, 4) = 500;
    f.AggiornaVisualizzazioniFreeze();
    EXPECT_EQ(f.GrdFrz->TextMatrix(5, 1), NessunFreeze);
    EXPECT_EQ(f.GrdFrz->TextMatrix(28, 1), NessunFreeze);
    EXPECT_EQ(B(BloccoFreezeFrame, 4), 30000) << "converted all the same";

    // An error present and a new reply: values are shown.
    B(BloccoErrori, 0) = 1;
    ModMain::StatoComunicazione = StatoConnesso;
    ModPipe::RispostaStato = 1;
    f.VisualizzaErrori();
    ModMain::StatoComunicazione = StatoNonConnesso;
    ModPipe::RispostaStato = 0;
    ModBlck::Blocchi[BloccoFreezeFrame].Risposta = "reply-2";
    B(BloccoFreezeFrame, 4) = 500;
    B(BloccoFreezeFrame, 7) = 1023;
    B(BloccoFreezeFrame, 17) = 7;
    f.AggiornaVisualizzazioniFreeze();
    EXPECT_EQ(f.GrdFrz->TextMatrix(5, 1), "30000 (rpm)");
    EXPECT_EQ(f.GrdFrz->TextMatrix(8, 1), "4.99 (V)");
    EXPECT_EQ(f.GrdFrz->TextMatrix(20, 1), "Err 07");

    // The same reply again: neither converted nor redrawn.
    B(BloccoFreezeFrame, 4) = 500;
    f.AggiornaVisualizzazioniFreeze();
    EXPECT_EQ(B(BloccoFreezeFrame, 4), 500);
    EXPECT_EQ(f.GrdFrz->TextMatrix(5, 1), "30000 (rpm)");
}

// ---------------------------------------------------------------- unit information

class AboutPage : public Diagnostics {
protected:
    void SetUp() override {
        Diagnostics::SetUp();
        Blocco& b5 = ModBlck::Blocchi[BloccoProduzione];
        b5.Tipi.assign(8, QStringLiteral("SW"));
        b5.Posizioni = {6, 8, 10, 12, 14, 16, 18, 20};
        b5.Fattori.assign(8, 1);
        b5.Val = {-12, 0, 7, 2009, 3, 1, 8, 5};
        // The unit's reply these values came from: a write keeps its bytes for the fields not edited.
        ByteString dati;
        ModBlck::CodificaMessaggio(dati, b5);
        b5.Risposta = ModBlck::CreaTrama(0x42, 0x01, 0x2B, ByteString(1, '\0') + dati);
        ModMain::PannelloServizioVisibile = 0;
        ModBlck::TramaBlocco5.clear();
    }
};

TEST_F(AboutPage, TheReportReplacesEveryPlaceholder) {
    FrmAbout a;
    const ByteString unita("\x01\x02\x22\x02\x20\x08", 6);
    a.VisualizzaDatiCentralina(unita, ByteString());
    const QString t = a.RtbAbout->Text();
    EXPECT_TRUE(t.contains("Control unit information")) << t.toStdString();
    EXPECT_TRUE(t.contains("Firmware supplied with the program"));
    EXPECT_TRUE(t.contains("-12"));
    EXPECT_TRUE(t.contains("0 0 0 0 0 1 0 1 "));
    EXPECT_TRUE(t.contains("\t1.03.68 - 12/01/2009")) << "the version straight after its label's tab";
    EXPECT_FALSE(t.contains("X0"));
    EXPECT_FALSE(t.contains("X1"));
    EXPECT_FALSE(t.contains("l0"));
    // The value takes the placeholder's bold face.
    QTextCursor c(a.RtbAbout->document());
    c.setPosition(static_cast<int>(t.indexOf("2009")) + 1);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(a.Text1[0]->text(), "-12");
    EXPECT_EQ(a.Text1[7]->text(), "5");
    EXPECT_FALSE(a.InAggiornamento);

    a.VisualizzaDatiCentralina(unita, ByteString());
    EXPECT_EQ(a.RtbAbout->Text(), t) << "rebuilt from the template each time";
    EXPECT_FALSE(a.BoxInModifica(0));
}

// No unit has answered yet (a unit waiting in its loader answers nothing): the report shows neither the
// production data nor a firmware the program only starts with, and says that no unit is connected.
TEST_F(AboutPage, WithoutAUnitTheReportSaysItIsNotConnected) {
    FrmAbout a;
    a.VisualizzaDatiCentralina(ByteString(), ByteString());
    const QString t = a.RtbAbout->Text();
    EXPECT_FALSE(t.contains("-12")) << t.toStdString();
    EXPECT_FALSE(t.contains("Production year:\t2009")) << t.toStdString();
    EXPECT_FALSE(t.contains("0 0 0 0 0 1 0 1")) << t.toStdString();
    EXPECT_TRUE(t.contains("Control unit firmware:\t" + Recupero::Messaggio(Recupero::Testo::NonCollegata))) << t.toStdString();
    EXPECT_EQ(t.count(QStringLiteral("\t---")), 8) << t.toStdString();
}

TEST_F(AboutPage, AMissingTemplateStillFillsTheBoxes) {
    ModMain::PathAbout = dir_.filePath("none.rtf");
    FrmAbout a;
    a.VisualizzaDatiCentralina(ByteString(), ByteString());
    EXPECT_TRUE(a.RtbAbout->Text().isEmpty());
    EXPECT_EQ(a.Text1[3]->text(), "2009");
}

// The chord shows the panel when it is hidden and hides it when it is shown, whatever another page's panel
// does; any other key with the three modifiers hides it.
TEST_F(AboutPage, TheChordTogglesThisPagesPanel) {
    FrmAbout a;
    const int tutti = 1 | 2 | 4;
    ModMain::PannelloServizioVisibile = 1;   // as the injector page's panel left open says it
    a.Form_KeyUp('J', tutti);
    EXPECT_FALSE(a.Frame1->isHidden());
    a.Form_KeyUp('J', tutti);
    EXPECT_TRUE(a.Frame1->isHidden());
    a.Form_KeyUp('J', tutti);
    EXPECT_FALSE(a.Frame1->isHidden());
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 1);
    a.Form_KeyUp('J', 1 | 2);   // not the whole chord
    EXPECT_FALSE(a.Frame1->isHidden());
    a.Form_KeyUp(18, tutti);    // releasing a modifier of the chord
    EXPECT_FALSE(a.Frame1->isHidden());
    a.Form_KeyUp('K', tutti);
    EXPECT_TRUE(a.Frame1->isHidden());
    EXPECT_EQ(ModMain::PannelloServizioVisibile, 0);
}

// Keys as they reach the page: a held key comes as auto-repeated release/press pairs, a press and its
// release can come in one batch, and a release can come without its press (the key went down before the
// page had the keyboard, as the Enter that brought it up). Enter in a box writes the unit once, when it
// is really let go; the chord on the page toggles the panel once.
TEST_F(AboutPage, AKeyActsOnceWhenLetGoAndOnlyWhenItWentDownOnThePage) {
    enum Evento { Premi, Lascia, Ripeti, Tocco };   // Ripeti: an auto-repeated release and press;
                                                     // Tocco: a press and its release in one batch
    const std::vector<Evento> tenuto{Premi, Ripeti, Ripeti, Ripeti, Ripeti, Lascia};
    struct Caso {
        const char* nome;
        bool accordo;      // the chord's J, else Enter
        bool suUnBox;      // delivered to a production-data box, else to the page
        std::vector<Evento> eventi;
        int scritture, commutazioni;
    };
    const Caso casi[] = {
        {"Enter tapped in a box", false, true, {Premi, Lascia}, 1, 0},
        {"Enter held in a box", false, true, tenuto, 1, 0},
        {"Enter tapped in one batch", false, true, {Tocco}, 1, 0},
        {"Enter let go in a box it did not go down in", false, true, {Lascia}, 0, 0},
        {"the chord tapped on the page", true, false, {Premi, Lascia}, 0, 1},
        {"the chord held on the page", true, false, tenuto, 0, 1},
        {"the chord in one batch", true, false, {Tocco}, 0, 1},
        {"the chord let go without its press", true, false, {Lascia}, 0, 0},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        ModMain::PannelloServizioVisibile = 0;
        ModMain::RichiestaPendente = RicNessuna;
        FrmAbout a;
        a.VisualizzaDatiCentralina(ByteString(), ByteString());
        if (c.suUnBox) {
            a.Form_KeyUp('J', 1 | 2 | 4);   // the boxes are on the panel
            a.Text1[2]->setText("8");        // a week the unit does not hold yet
        }
        QWidget* dove = c.suUnBox ? static_cast<QWidget*>(a.Text1[2]) : &a;
        const Qt::Key tasto = c.accordo ? Qt::Key_J : Qt::Key_Return;
        const Qt::KeyboardModifiers mod = c.accordo ? Qt::ControlModifier | Qt::ShiftModifier | Qt::AltModifier
                                                    : Qt::NoModifier;
        const quint32 scan = c.accordo ? 44 : 36;
        const QString testo = c.accordo ? QString() : QStringLiteral("\r");
        auto evento = [&](QEvent::Type tipo, bool ripetuto = false) {
            return new QKeyEvent(tipo, tasto, mod, scan, 0, 0, testo, ripetuto);
        };
        auto invia = [&](QEvent::Type tipo, bool ripetuto = false) {
            std::unique_ptr<QKeyEvent> e(evento(tipo, ripetuto));
            QApplication::sendEvent(dove, e.get());
        };
        int scritture = 0, commutazioni = 0;
        int32_t pannello = ModMain::PannelloServizioVisibile;
        for (const Evento e : c.eventi) {
            switch (e) {
            case Premi: invia(QEvent::KeyPress); break;
            case Lascia: invia(QEvent::KeyRelease); break;
            case Ripeti:
                invia(QEvent::KeyRelease, true);
                invia(QEvent::KeyPress, true);
                break;
            case Tocco:
                QApplication::postEvent(dove, evento(QEvent::KeyPress));
                QApplication::postEvent(dove, evento(QEvent::KeyRelease));
                QApplication::processEvents();
                break;
            }
            if (ModMain::RichiestaPendente == RicScriviBlocco5) ++scritture;
            ModMain::RichiestaPendente = RicNessuna;   // taken by the main window
            if (ModMain::PannelloServizioVisibile != pannello) ++commutazioni;
            pannello = ModMain::PannelloServizioVisibile;
        }
        EXPECT_EQ(scritture, c.scritture);
        EXPECT_EQ(commutazioni, c.commutazioni);
        EXPECT_EQ(a.Frame1->isHidden(), ModMain::PannelloServizioVisibile == 0);
    }
}

TEST_F(AboutPage, EditingABox) {
    FrmAbout a;
    a.VisualizzaDatiCentralina(ByteString(), ByteString());
    QLineEdit* box = a.Text1[2];
    a.Text1_GotFocus(2);
    a.Text1_KeyDown(2);
    box->setText("7x");
    EXPECT_TRUE(a.BoxInModifica(2));
    a.Text1_KeyUp(2, 'X');
    EXPECT_EQ(box->text(), "7") << "a non-numeric keystroke is undone";
    a.Text1_KeyDown(2);
    box->setText("");
    a.Text1_KeyUp(2, 8);
    EXPECT_EQ(box->text(), "7") << "an emptied box comes back";
    a.Text1_KeyDown(2);
    box->setText("42");
    a.Text1_KeyUp(2, '2');
    a.Text1_KeyUp(2, 13);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco5);
    EXPECT_FALSE(a.BoxInModifica(2));
    EXPECT_EQ(ModBlck::Blocchi[BloccoProduzione].Val[2], 7) << "the table waits for the unit's copy";
    Blocco atteso = ModBlck::Blocchi[BloccoProduzione];
    atteso.Val[2] = 42;
    ByteString dati;
    ModBlck::CodificaMessaggio(dati, atteso);
    EXPECT_EQ(ModBlck::TramaBlocco5, ModBlck::CreaTrama(0x41, 0x02, EcuScriviBlocco5, dati));

    // A second Enter while the write waits keeps the waiting frame; the box it was typed in shows the
    // unit's value again, and says that the value was not written.
    const ByteString inAttesa = ModBlck::TramaBlocco5;
    a.Text1_GotFocus(4);
    a.Text1_KeyDown(4);
    a.Text1[4]->setText("9");
    a.Text1_KeyUp(4, '9');
    ASSERT_TRUE(boxes_.empty());
    a.Text1_KeyUp(4, 13);
    EXPECT_EQ(ModBlck::TramaBlocco5, inAttesa);
    EXPECT_FALSE(a.BoxInModifica(4));
    EXPECT_EQ(a.Text1[4]->text(), "3");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains("was not stored")) << boxes_[0].text.toStdString();
}

TEST_F(AboutPage, LeavingAnUnconfirmedBoxRestoresItsText) {
    FrmAbout a;
    a.VisualizzaDatiCentralina(ByteString(), ByteString());
    a.Text1_GotFocus(1);
    a.Text1_KeyDown(1);
    a.Text1[1]->setText("55");
    a.Text1_KeyUp(1, '5');
    a.Text1_LostFocus(1);
    EXPECT_EQ(a.Text1[1]->text(), "0");
    EXPECT_FALSE(a.BoxInModifica(1));
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);

    // A number beyond what the field carries is not written, and said.
    a.Text1_GotFocus(1);
    a.Text1[1]->setText("99999999999");
    a.Text1_KeyUp(1, 13);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(a.Text1[1]->text(), "0");
    ASSERT_EQ(boxes_.size(), 1u);
    EXPECT_TRUE(boxes_[0].text.contains("\"Lotto\"")) << boxes_[0].text.toStdString();
    EXPECT_TRUE(boxes_[0].text.contains("from -32768 to 32767")) << boxes_[0].text.toStdString();
}

}  // namespace
