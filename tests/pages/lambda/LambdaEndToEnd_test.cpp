// A lambda-page edit carried through the emulation-block writer to a simulated unit and shown back.
#include "pages/lambda/FrmConfLambda.h"
#include "pages/lambda/FrmEnterValueLambda.h"
#include "pages/lambda/ModEmula.h"
#include "link/ModBlck.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include "ui/FlexGrid.h"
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
    ASSERT_TRUE(ModEmula::ScriviModificheEmulazione());
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoEmulazioneLambda), 0);
    page.AggiornaSelezioni();
    EXPECT_EQ(ModBlck::Blocchi[BloccoEmulazioneLambda].Val[lambda::ElementoCella(2, 5)], 77);   // R(1500 / 19.6)
    EXPECT_EQ(page.GrdEmul->TextMatrix(2, 5), "1.5");
    EXPECT_EQ(ModBlck::Blocchi[BloccoEmulazioneLambda].Val[67], 46);   // untouched elements go back as read
}

}  // namespace
