// The map page, its value dialog and the compensation page as the installer drives them: what each
// handler stores, which request it posts, what it refuses while a request is pending, and the undo.
#include "pages/maps/FrmCompensa.h"
#include "pages/maps/FrmEnterValue.h"
#include "pages/maps/FrmMatrix.h"
#include "platform/UserPrompt.h"
#include "startup/ModMain.h"
#include "ui/FlexGrid.h"
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Blocks 0..11 with blocks 7, 8 and 9 holding 32 signed words, block 1 the live values.
void TabellaBlocchi() {
    ModBlck::Blocchi.assign(12, Blocco{});
    for (int b : {BloccoCompensazioneRiduttore, BloccoCompensazioneGas, BloccoCompensazionePressione}) {
        auto& r = ModBlck::Blocchi[b];
        r.Val.assign(32, 0);
        r.Tipi.assign(32, QStringLiteral("SW"));
        r.Fattori.assign(32, 1);
        for (int c = 1; c <= 15; ++c) {
            r.Val[2 * (c - 1)] = b == BloccoCompensazionePressione ? 250 * c : 10 * c - 30;
            r.Val[2 * (c - 1) + 1] = c;
        }
    }
    ModBlck::Blocchi[BloccoMisure].Val.assign(60, 0);
    ModBlck::Blocchi[BloccoStato].Val.assign(7, 0);
    ModBlck::Blocchi[BloccoConfigurazione].Val.assign(48, 0);
}

class Pagine : public ::testing::Test {
protected:
    void SetUp() override {
        ModMain::SeparatoreDecimale = QStringLiteral(".");
        ModMain::RichiestaPendente = ModMain::RunningRequest = ModMain::ChangeAfterRead = RicNessuna;
        ModMain::ForgetWaitingEdits();
        ModMain::RigheConfigScale = {QStringLiteral("[Scala Rpm map]"), QStringLiteral("50|100"),
                                     QStringLiteral("[Scala Tinj map us]"), QStringLiteral("500|1000|1500")};
        ModBlck::MappaCorrezione = {};
        ModBlck::MappaObd = {};
        TabellaBlocchi();
        prompt::setPresenter([this](const prompt::Box& b) {
            messaggi.push_back(b.text);
            return risposta;
        });
    }
    std::vector<QString> messaggi;
    prompt::Answer risposta = prompt::Answer::Yes;
};

// ---------------------------------------------------------------- map page

TEST_F(Pagine, MapPageLoadsAxesAndBandModeStepPostsTheWrite) {
    FrmMatrix m;
    EXPECT_EQ(m.GrdInj->TextMatrix(1, 0), "0.5");
    EXPECT_EQ(m.GrdInj->TextMatrix(0, 2), "100");
    ModBlck::MappaCorrezione[12][3] = 0xFE;   // band 2 (grid row 13): -2
    m.CambiaTipoGriglia(PaginaMappaFasce);
    EXPECT_EQ(m.Selezione, SelFascia1);
    EXPECT_FALSE(m.CmdUndo->isEnabled());   // nothing to undo before the first edit
    EXPECT_EQ(m.GrdInj->TextMatrix(13, 4), "-2");

    m.Selezione = SelFascia2;
    m.CmdUp_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviMappa);
    EXPECT_EQ(ModBlck::MappaCorrezione[12][3], 0xFF);   // -1
    EXPECT_EQ(ModBlck::MappaCorrezione[12][0], 1);
    EXPECT_EQ(ModBlck::MappaCorrezioneUndo[12][3], 0xFE);
    EXPECT_FALSE(m.CmdUp->isEnabled());
    EXPECT_FALSE(m.GrdInj->isEnabled());

    // A second press while the write is pending does nothing.
    m.CmdUp_Click();
    EXPECT_EQ(ModBlck::MappaCorrezione[12][3], 0xFF);

    ModMain::RichiestaPendente = RicNessuna;   // the main window has written it
    m.AbilitaTasti();
    EXPECT_TRUE(m.CmdUp->isEnabled());
    EXPECT_TRUE(m.CmdUndo->isEnabled());
    EXPECT_EQ(m.CmdUp->property("Tag").toString(), "0");
}

TEST_F(Pagine, UndoTwiceRestoresABoundaryMove) {
    FrmMatrix m;
    m.CambiaTipoGriglia(PaginaMappaFasce);
    for (int c = 0; c < 24; ++c) ModBlck::MappaCorrezione[8][c] = 9;   // grid row 9, above Y1
    m.CambiaTipoGriglia(PaginaMappaFasce);
    // A click on the time-axis cell of Y1 selects the boundary.
    m.GrdInj->setRow(10);
    m.GrdInj->setCol(0);
    m.GrdInj_Click();
    ASSERT_EQ(m.Selezione, SelY1);
    m.CmdUp_Click();
    EXPECT_EQ(ModBlck::ParametriMappa[2], 11);
    const Mappa dopo = ModBlck::MappaCorrezione;
    EXPECT_EQ(ModBlck::MappaCorrezione[9][0], 9);   // row 10 took row 9's value

    ModMain::RichiestaPendente = RicNessuna;
    m.AbilitaTasti();
    m.CmdUndo_Click();
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviMappa);
    EXPECT_EQ(ModBlck::ParametriMappa[2], 10);
    EXPECT_EQ(ModBlck::MappaCorrezione[9][0], 0);
    ModMain::RichiestaPendente = RicNessuna;
    m.AbilitaTasti();
    m.CmdUndo_Click();   // redo
    EXPECT_EQ(ModBlck::ParametriMappa[2], 11);
    EXPECT_EQ(ModBlck::MappaCorrezione, dopo);
    EXPECT_EQ(m.GrdInj->TextMatrix(10, 1), "9");
}

TEST_F(Pagine, EnterEditUsesTheDialogResult) {
    FrmMatrix m;
    m.CambiaTipoGriglia(PaginaMappaLibera);
    EXPECT_EQ(m.TipoMat, ModoMappaLibera);
    EXPECT_EQ(m.GrdInj->Row(), 1);
    EXPECT_EQ(m.GrdInj->Col(), 1);
    int mostrato = 0;
    m.MostraDialogoValore = [&] {
        ++mostrato;
        OperazioneScelta = OpAnnullata;
        ValoreScelto = 0;
    };
    ModBlck::MappaCorrezione[0][0] = 5;
    ModBlck::MappaCorrezioneUndo[0][0] = 9;   // the map before the last real change
    m.GrdInj_KeyUp(13);
    EXPECT_EQ(mostrato, 1);
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);   // cancelled: nothing posted
    EXPECT_EQ(ModBlck::MappaCorrezioneUndo[0][0], 9);    // and the undo copy kept

    m.MostraDialogoValore = [&] {
        ++mostrato;
        OperazioneScelta = OpAssoluta;
        ValoreScelto = -7;
    };
    m.GrdInj->setRow(2);
    m.GrdInj->setCol(3);
    m.GrdInj->setRowSel(3);
    m.GrdInj->setColSel(4);
    m.GrdInj_KeyUp(13);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviMappa);
    EXPECT_EQ(ModBlck::MappaCorrezione[1][2], 0xF9);
    EXPECT_EQ(ModBlck::MappaCorrezione[2][3], 0xF9);
    EXPECT_EQ(ModBlck::MappaCorrezione[3][3], 0);
    EXPECT_EQ(ModBlck::MappaCorrezioneUndo[0][0], 5);   // the copy is the map right before this edit
    m.GrdInj_KeyUp(13);   // pending: no dialog
    EXPECT_EQ(mostrato, 2);

    // Another change the main window took while the dialog was open keeps the slot: nothing is applied.
    ModMain::RichiestaPendente = RicNessuna;
    m.MostraDialogoValore = [&] {
        OperazioneScelta = OpAssoluta;
        ValoreScelto = 3;
        ModMain::RichiestaPendente = RicScriviBlocco6;
    };
    const Mappa prima = ModBlck::MappaCorrezione, undoPrima = ModBlck::MappaCorrezioneUndo;
    m.GrdInj_KeyUp(13);
    EXPECT_EQ(ModBlck::MappaCorrezione, prima);
    EXPECT_EQ(ModBlck::MappaCorrezioneUndo, undoPrima);
    EXPECT_EQ(m.GrdInj->TextMatrix(2, 3), "-7");
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco6);

    // A read the page posted by itself meanwhile gives way to the edit.
    ModMain::RichiestaPendente = RicNessuna;
    m.MostraDialogoValore = [&] {
        OperazioneScelta = OpAssoluta;
        ValoreScelto = 3;
        ModMain::RichiestaPendente = RicLeggiBlocco3;
    };
    m.GrdInj_KeyUp(13);
    EXPECT_EQ(m.GrdInj->TextMatrix(2, 3), "3");
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviMappa);
}

TEST_F(Pagine, CursorAndClickOnIt) {
    FrmMatrix m;
    m.resize(800, 500);
    ModBlck::MappaCorrezione[22][5] = 3;
    m.CambiaTipoGriglia(PaginaMappaLibera);
    ModBlck::Blocchi[BloccoMisure].Val[49] = 30;
    ModBlck::Blocchi[BloccoMisure].Val[48] = 5;
    m.VisualizzaPuntoMatrice(30, 5);
    EXPECT_EQ(m.TxtMtx->text(), "3");
    m.PicMtx_Click();
    EXPECT_EQ(m.GrdInj->Row(), 23);
    EXPECT_EQ(m.GrdInj->Col(), 6);
    EXPECT_EQ(m.GrdInj->RowSel(), 23);
    m.CambiaTipoGriglia(PaginaMappaFasce);
    m.GrdInj->setRow(1);
    m.PicMtx_Click();   // band mode: no change
    EXPECT_EQ(m.GrdInj->Row(), 1);
}

// The question says where the default file goes: into the unit, or, offline, over everything shown.
TEST_F(Pagine, ResetAsksAndPostsTheFuelsFile) {
    FrmMatrix m;
    ModMain::PathXarGpl = QStringLiteral("/x/selvo.xar");
    ModMain::PathXarCng = QStringLiteral("/x/selvocng.xar");
    const struct {
        int32_t stato, opzioni;
        prompt::Answer risposta;
        const char* detto;
        QString file;
    } casi[] = {
        {StatoConnesso, 0, prompt::Answer::No, "in the control unit:", QString()},
        {StatoConnesso, 0x20, prompt::Answer::Yes, "in the control unit:", QStringLiteral("/x/selvocng.xar")},
        {StatoScollegato, 0, prompt::Answer::Yes, "Working offline: every value the program shows",
         QStringLiteral("/x/selvo.xar")},
    };
    for (const auto& c : casi) {
        ModMain::StatoComunicazione = c.stato;
        ModMain::RichiestaPendente = RicNessuna;
        ModMain::FileDaCaricare.clear();
        ModBlck::Blocchi[BloccoConfigurazione].Val[33] = c.opzioni;
        messaggi.clear();
        risposta = c.risposta;
        m.CmdResMap_Click();
        ASSERT_EQ(messaggi.size(), 1u);
        EXPECT_TRUE(messaggi[0].contains(QLatin1String(c.detto))) << messaggi[0].toStdString();
        EXPECT_EQ(ModMain::FileDaCaricare, c.file);
        EXPECT_EQ(ModMain::RichiestaPendente, c.file.isEmpty() ? RicNessuna : RicRipristinaMappe);
    }
    ModMain::StatoComunicazione = StatoNonConnesso;
}

// ---------------------------------------------------------------- value dialog

TEST_F(Pagine, ValueDialogConfirmsChecksAndCancels) {
    {
        FrmEnterValue d;
        EXPECT_TRUE(d.OptTipoOper[2]->isChecked());
        d.TxtValue_KeyUp(13);
        EXPECT_EQ(OperazioneScelta, OpAssoluta);
        EXPECT_EQ(ValoreScelto, 0);
    }
    {
        FrmEnterValue d;
        d.TxtValue->setText("128");
        d.CmdRet_Click();
        ASSERT_EQ(messaggi.size(), 1u);
        EXPECT_TRUE(messaggi[0].endsWith(" 127"));
        EXPECT_EQ(d.TxtValue->text(), "");
        d.OptTipoOper[0]->setChecked(true);
        d.TxtValue->setText("99.5");
        d.CmdRet_Click();
        EXPECT_EQ(OperazioneScelta, OpLineare);
        EXPECT_EQ(ValoreScelto, 100);
    }
    {
        FrmEnterValue d;
        d.TxtValue->setText("");
        d.TxtValue_KeyUp(13);   // Enter on an empty box: nothing
        EXPECT_EQ(messaggi.size(), 1u);
        d.TxtValue->setText("12");
        d.reject();   // Esc or the close command
        EXPECT_EQ(OperazioneScelta, OpAnnullata);
        EXPECT_EQ(ValoreScelto, 0);
    }
}

// ---------------------------------------------------------------- compensation page

TEST_F(Pagine, CompensationPageLoadsAndStepsWithHeldKey) {
    FrmCompensa f;
    EXPECT_EQ(f.GrdPres->TextMatrix(0, 0), "Bar");
    EXPECT_EQ(f.GrdTemp->TextMatrix(1, 0), "%");
    EXPECT_EQ(f.GrdTemp->TextMatrix(1, 5), "0");
    ModBlck::Blocchi[BloccoCompensazioneGas].Val[30] = 5;
    f.AggiornaTabelledaVettori();
    EXPECT_EQ(f.GrdPres->TextMatrix(0, 1), "0.25");
    EXPECT_EQ(f.GrdTemp->TextMatrix(0, 1), "-20");
    EXPECT_TRUE(f.ChkGrdTemp->isChecked());
    EXPECT_FALSE(f.ChkGrdPres->isChecked());

    // Percentage of point 3 held until its third step: one write of block 8 after the release.
    QTimer osservatore;
    QObject::connect(&osservatore, &QTimer::timeout, [&] {
        if (f.GrdTemp->TextMatrix(1, 3) == QLatin1String("6")) f.Grd_KeyUp();
    });
    osservatore.start(5);
    f.GrdTemp->setRow(1);
    f.GrdTemp->setCol(3);
    f.EvidenziaCella(f.GrdTemp);
    f.Grd_KeyDown(f.GrdTemp, 107, 0);
    osservatore.stop();
    EXPECT_EQ(f.GrdTemp->TextMatrix(1, 3), "6");
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviCompensazioni);
    Blocco atteso = ModBlck::Blocchi[BloccoCompensazioneGas];
    atteso.Val[5] = 6;
    atteso.Val[30] = atteso.Val[31] = 1;

    // Stepped again while that write still waits: the step joins it, and what the dispatcher hands over
    // to the write holds both, for the gas table and, stepped meanwhile, the reducer table.
    QTimer::singleShot(0, &f, [&] { f.Grd_KeyUp(); });
    f.Grd_KeyDown(f.GrdTemp, 107, 0);
    f.GrdTempRid->setRow(1);
    f.GrdTempRid->setCol(2);
    QTimer::singleShot(0, &f, [&] { f.Grd_KeyUp(); });
    f.Grd_KeyDown(f.GrdTempRid, 109, 0);
    EXPECT_EQ(f.GrdTemp->TextMatrix(1, 3), "7");
    ModMain::HandOverEdit(RicScriviCompensazioni);
    EXPECT_EQ(ModBlck::SelezioneCompensazione, CompTutte) << "both tables are written";
    atteso.Val[5] = 7;
    EXPECT_EQ(ModBlck::TramaBlocco8, compensa::Trama(atteso, 0x3A));
    EXPECT_EQ(ModBlck::Blocchi[BloccoCompensazioneGas].Val[5], 3);   // the table itself is not touched
    EXPECT_FALSE(ModMain::EditWaiting(RicScriviCompensazioni));

    // Another change waiting: keys, boxes and Zero Set change nothing; the tables show the unit's values
    // again, and one notice says why.
    std::vector<QString> avvisi;
    prompt::setNotifier([&](const prompt::Box& b) { avvisi.push_back(b.text); });
    ModMain::RichiestaPendente = RicScriviBlocco5;
    const ByteString prima = ModBlck::TramaBlocco9;
    f.Grd_KeyDown(f.GrdTemp, 107, 0);
    f.ChkGrdPres->setChecked(true);
    f.Chk_Click(f.ChkGrdPres);
    f.CmdZeroset_MouseDown();
    prompt::setNotifier(nullptr);
    EXPECT_EQ(f.GrdTemp->TextMatrix(1, 3), "3");
    EXPECT_FALSE(f.ChkGrdPres->isChecked());
    EXPECT_EQ(ModBlck::TramaBlocco9, prima);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviBlocco5);
    EXPECT_TRUE(messaggi.empty()) << "no box that holds the installer up";
    EXPECT_EQ(avvisi.size(), 3u);
    ModMain::RichiestaPendente = RicNessuna;
}

// The tables redrawn from the unit while a key is held (after another request): the step stays in view
// and goes with the write posted at the release.
TEST_F(Pagine, ARedrawWhileAKeyIsHeldKeepsItsStep) {
    FrmCompensa f;
    f.AggiornaTabelledaVettori();
    f.GrdTemp->setRow(1);
    f.GrdTemp->setCol(3);
    QTimer::singleShot(0, &f, [&] {
        f.AggiornaTabelledaVettori();
        f.Grd_KeyUp();
    });
    f.Grd_KeyDown(f.GrdTemp, 107, 0);
    f.AggiornaTabelledaVettori();   // again, the write still waiting
    EXPECT_EQ(f.GrdTemp->TextMatrix(1, 3), "4");
    ModMain::HandOverEdit(RicScriviCompensazioni);
    Blocco atteso = ModBlck::Blocchi[BloccoCompensazioneGas];
    atteso.Val[5] = 4;
    EXPECT_EQ(ModBlck::TramaBlocco8, compensa::Trama(atteso, 0x3A));
}

TEST_F(Pagine, CompensationPageShowsTheTableAgainWhenItComesBack) {
    // The page among the main window's other windows: the switch panel beside it.
    QWidget principale;
    auto* f = new FrmCompensa(&principale);
    auto* pannello = new QLineEdit(&principale);
    f->setGeometry(0, 0, 900, 500);
    pannello->setGeometry(0, 510, 100, 20);
    principale.show();
    principale.activateWindow();
    QApplication::processEvents();
    struct Caso { const char* what; std::function<void()> ritorno; };
    const Caso casi[] = {
        {"shown again after another page", [&] { f->hide(); f->show(); }},
        {"the keyboard back from another window of the main window", [&] {
             pannello->setFocus();
             QApplication::processEvents();
             f->GrdTemp->setFocus();
             QApplication::processEvents();
             EXPECT_TRUE(f->GrdTemp->hasFocus());
         }},
    };
    for (const Caso& c : casi) {
        f->GrdTemp->setTextMatrix(1, 3, QStringLiteral("42"));   // an edit the unit never took
        c.ritorno();
        EXPECT_EQ(f->GrdTemp->TextMatrix(1, 3), "3") << c.what;
    }
}

TEST_F(Pagine, CompensationEnableBoxAndZeroSet) {
    FrmCompensa f;
    f.AggiornaTabelledaVettori();
    f.ChkGrdPres->setChecked(true);
    f.Chk_Click(f.ChkGrdPres);
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviCompensazioni);
    ModMain::HandOverEdit(RicScriviCompensazioni);
    EXPECT_EQ(ModBlck::SelezioneCompensazione, CompPressione);
    Blocco atteso = ModBlck::Blocchi[BloccoCompensazionePressione];
    atteso.Val[30] = atteso.Val[31] = 1;
    EXPECT_EQ(ModBlck::TramaBlocco9, compensa::Trama(atteso, 0x3B));

    ModMain::RichiestaPendente = RicNessuna;
    f.GrdPres->setRow(0);
    f.GrdPres->setCol(4);   // 1 bar
    risposta = prompt::Answer::No;
    f.CmdZeroset_MouseDown();
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(f.GrdPres->TextMatrix(1, 1), "1");
    risposta = prompt::Answer::Yes;
    f.CmdZeroset_MouseDown();
    EXPECT_EQ(f.GrdPres->TextMatrix(1, 1), "50");   // 0.25 bar
    EXPECT_EQ(f.GrdPres->TextMatrix(1, 4), "0");
    EXPECT_EQ(f.GrdPres->TextMatrix(1, 12), "-73");   // 3 bar
    EXPECT_EQ(ModMain::RichiestaPendente, RicScriviCompensazioni);
}

// Shown and laid out with no live refresh since (no unit connected, or an update holding the refresh):
// each marker already stands on its table's columns, clear of the enable box and the zero-set button.
TEST_F(Pagine, CompensationMarkersStandOnTheirColumnsBeforeAnyLiveRefresh) {
    QWidget principale;
    auto* f = new FrmCompensa(&principale);
    principale.show();
    for (const QSize dimensione : {QSize(900, 500), QSize(1800, 900)}) {
        f->setGeometry(QRect(QPoint(0, 0), dimensione));
        QApplication::processEvents();
        for (QWidget* marker : {f->PctGrdTempRid, f->PctGrdTemp, f->PctGrdPres}) {
            const QRect r = marker->geometry();
            for (QWidget* accanto : {static_cast<QWidget*>(f->ChkGrdTempRid), static_cast<QWidget*>(f->ChkGrdTemp),
                                     static_cast<QWidget*>(f->ChkGrdPres), static_cast<QWidget*>(f->CmdZeroset)})
                if (accanto->parentWidget() == marker->parentWidget()) {
                    EXPECT_FALSE(r.intersects(accanto->geometry())) << dimensione.width();
                }
            FlexGrid* griglia = marker == f->PctGrdPres ? f->GrdPres : marker == f->PctGrdTemp ? f->GrdTemp : f->GrdTempRid;
            EXPECT_GE(r.left(), griglia->x()) << dimensione.width();
            EXPECT_LE(r.right(), griglia->geometry().right()) << dimensione.width();
        }
    }
}

TEST_F(Pagine, CompensationMarkersFollowLiveValues) {
    FrmCompensa f;
    f.resize(900, 600);
    f.AggiornaTabelledaVettori();
    ModBlck::Blocchi[BloccoMisure].Val[43] = -100;   // below the gas axis: column 1
    ModBlck::Blocchi[BloccoMisure].Val[42] = 500;    // above the reducer axis: column 15
    f.VisualizzaPuntoTabella();
    const int x1 = f.PctGrdTemp->x();
    const int x15 = f.PctGrdTempRid->x();
    EXPECT_LT(x1, x15);
    EXPECT_EQ(f.GrdTemp->BackColorBkg(), 0x000080u);   // disabled: dark red
    EXPECT_EQ(f.PctGrdTemp->width(), f.PctGrdPres->width());
}

}  // namespace
