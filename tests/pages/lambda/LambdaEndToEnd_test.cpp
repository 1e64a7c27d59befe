// A lambda-page edit carried through the emulation-block writer to a simulated unit and shown back; and
// the activation delay the unit holds shown by the list only when an item writes it, against PrjCom and
// the simulated unit served by ecusim.
#include "lingue/ClsLingue.h"
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/FrmEnterValueLambda.h"
#include "pages/lambda/ModEmula.h"
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include "support/PageHands.h"
#include "ui/FlexGrid.h"
#include <QComboBox>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace {

TEST(LambdaEndToEnd, LevelAndMapEditsReachTheUnitAndComeBack) {
    ModMain::SeparatoreDecimale = QStringLiteral(".");
    ModMain::RichiestaPendente = RicNessuna;
    ModMain::RigheConfigScale = {};
    ModBlck::CaricaSetCom(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
    ASSERT_GT(ModBlck::Blocchi.size(), 11u);
    ASSERT_GE(ModBlck::Blocchi[BloccoEmulazioneLambda].Val.size(), 71u);
    auto link = fake::FakeLink::install();
    link->answerBlocksOfTable();
    ModBlck::SondeLambda.clear();
    for (int i = 0; i < 7; ++i) ModBlck::SondeLambda.push_back(SondaLambda{QStringLiteral("p%1").arg(i), i});
    ModBlck::Blocchi[BloccoConfigurazione].Val[38] = 6;
    ModBlck::Blocchi[BloccoStato].Val[2] = 0x10;

    FrmConfLambda page;
    page.AggiornaSelezioni();
    QLineEdit* box = page.TxtEmulLevAltoPost;
    page.Livello_GotFocus(box);
    box->setText(QStringLiteral("0.9"));
    page.Livello_KeyUp(box, 13);
    ASSERT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
    ModMain::HandOverEdit(RicScriviEmulazione);   // as the dispatcher does right before the write
    ASSERT_TRUE(ModEmula::ScriviModificheEmulazione());
    ModMain::RichiestaPendente = RicNessuna;
    ModBlck::Blocchi[BloccoEmulazioneLambda].Val[67] = 0;   // the refresh must show what the unit sends back
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoEmulazioneLambda), 0);
    page.AggiornaSelezioni();
    EXPECT_EQ(ModBlck::Blocchi[BloccoEmulazioneLambda].Val[67], 46);   // R(900 / 19.6)
    EXPECT_EQ(box->text(), "0.9");
    ASSERT_EQ(ModBlck::ModificheBlocco11.size(), 1u);
    EXPECT_LT(ModBlck::ModificheBlocco11[0].Indice, 0);

    // One map cell set through the value dialog.
    page.GrdEmul->setRow(2);
    page.GrdEmul->setCol(5);
    page.MostraDialogoValore = [] {
        OperazioneSceltaLambda = lambda::OpAssoluta;
        ValoreSceltoLambda = 1.5;
    };
    page.GrdEmul_KeyUp(13);
    ModMain::HandOverEdit(RicScriviEmulazione);
    ASSERT_TRUE(ModEmula::ScriviModificheEmulazione());
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoEmulazioneLambda), 0);
    page.AggiornaSelezioni();
    EXPECT_EQ(ModBlck::Blocchi[BloccoEmulazioneLambda].Val[lambda::ElementoCella(2, 5)], 77);   // R(1500 / 19.6)
    EXPECT_EQ(page.GrdEmul->TextMatrix(2, 5), "1.5");
    EXPECT_EQ(ModBlck::Blocchi[BloccoEmulazioneLambda].Val[67], 46);   // untouched elements go back as read
}

// The unit holds an activation delay of 3000 ms, which no item writes (the items are 2 and 5 s): the list
// shows none, the installer can still choose one, and the list then shows the item the unit holds.
TEST(LambdaEndToEnd, TheDelayListShowsOnlyADelayTheUnitHolds) {
    live::LiveUnit unit(live::Clock::Virtual);
    ASSERT_NO_FATAL_FAILURE(unit.serveFromEcusim());
    const auto ritardo = [&unit] { return unit.unitReport().at("b11").split(',').value(lambda::ElRitardo).toInt(); };
    ASSERT_EQ(ritardo(), 3000);
    ASSERT_NO_FATAL_FAILURE(hands::ApriPagina(unit, PaginaLambda));
    FrmConfLambda* pagina = unit.mdi->frmConfLambda;
    QComboBox* lista = pagina->CmbRitardo;
    ASSERT_GE(lista->findText(QStringLiteral("2")), 0);
    ASSERT_GE(lista->findText(QStringLiteral("5")), 0);
    EXPECT_EQ(lista->currentIndex(), -1);
    EXPECT_EQ(lista->currentText().toStdString(), "");

    // The emulation switched on, so that the list can be used: the delay still shows no item.
    ASSERT_TRUE(hands::ScegliVoce(pagina->CmbAbilEmula, Lingue.Voce(18)));
    ASSERT_TRUE(hands::Eseguito(unit));
    ASSERT_NE(unit.unitReport().at("b2").split(',').value(lambda::ElOpzioni).toInt() & lambda::BitAbilEmulazioneSonda, 0);
    ASSERT_TRUE(lista->isEnabled());
    EXPECT_EQ(lista->currentIndex(), -1);

    for (const char* voce : {"5", "2"}) {
        SCOPED_TRACE(voce);
        ASSERT_TRUE(hands::ScegliVoce(lista, QString::fromLatin1(voce)));
        EXPECT_EQ(ModMain::RichiestaPendente, RicScriviEmulazione);
        ASSERT_TRUE(hands::Eseguito(unit));
        EXPECT_EQ(ritardo(), QByteArray(voce).toInt() * 1000);
        EXPECT_EQ(lista->currentText().toStdString(), voce);
    }
}

}  // namespace
