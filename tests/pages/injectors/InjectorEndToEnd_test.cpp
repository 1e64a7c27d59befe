// The injector page against the main window and the fake unit: an offset moved on the bar and then
// reset reaches the unit, and the page redraws from what the unit answers.
#include "comm/MDIFrm.h"
#include "comm/PortPanel.h"
#include "lingue/ClsLingue.h"
#include "link/ModBlck.h"
#include "link/ModPipe.h"
#include "pages/injectors/FrmInjSet.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include "support/TestWindow.h"
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QTemporaryDir>
#include <QPushButton>
#include <QScrollBar>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace {

class InjectorEndToEnd : public fake::LinkTest {
protected:
    void SetUp() override {
        LinkTest::SetUp();
        ASSERT_TRUE(root_.isValid());
        for (const char* d : {"bin", "lng", "Kest/ConfigLPG", "Kest/ConfigCNG", "Kest/Acquisizioni"})
            ASSERT_TRUE(QDir(root_.path()).mkpath(QString::fromLatin1(d)));
        ModMain::ImpostaPercorsi(root_.path());
        ModMain::MaxPortaCom = 19;
        ModMain::PrimoAvvio = 1;
        {
            QFile con(root_.filePath(QStringLiteral("lng/Dm3.con")));
            ASSERT_TRUE(con.open(QIODevice::WriteOnly));
            con.write("0\r\n");
        }
        Lingue.SetPathDizionario(installedFile(QStringLiteral("lng/Dm3.diz")));
        Lingue.SetPathAttualeLingua(root_.filePath(QStringLiteral("lng/Dm3.con")));
        ASSERT_TRUE(Lingue.LoadDizionario());
        ByteString b3 = link->blockData(BloccoConfigurazione);
        b3[1] = 4;   // four cylinders
        link->setBlockData(BloccoConfigurazione, b3);
        ModPipe::RispostaModo = 0;
        link->mode = 0;
        mdi_ = fake::FinestraDiProva();
        mdi_->Timer1_Timer();   // connects
        ASSERT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        prompts->shown.clear();
    }
    void TearDown() override {
        mdi_.reset();
        LinkTest::TearDown();
    }

    QTemporaryDir root_;
    std::unique_ptr<MDIFrm> mdi_;
};

TEST_F(InjectorEndToEnd, AnOffsetReachesTheUnitAndTheBarFollowsItsAnswer) {
    FrmInjSet* p = mdi_->frmInjSet;
    mdi_->SelezioneScheda(PaginaIniettori);
    mdi_->Timer1_Timer();   // the page's re-read of block 3
    ASSERT_EQ(ModMain::RichiestaPendente, RicNessuna);
    ASSERT_TRUE(p->HScrTime[2]->isEnabled());

    p->HScrTime[2]->setValue(-5);
    ASSERT_EQ(ModMain::RichiestaPendente, RicScriviBlocco3);
    mdi_->Timer1_Timer();
    EXPECT_EQ(ModMain::RichiestaPendente, RicNessuna);
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[22], -320);   // as read back from the unit
    EXPECT_EQ(p->OffsetVisualizzato[2], -5);

    p->CmdDefaultTime[2]->click();
    mdi_->Timer1_Timer();
    EXPECT_EQ(ModBlck::Blocchi[BloccoConfigurazione].Val[22], 0);
    EXPECT_EQ(p->HScrTime[2]->value(), 0);   // the refresh after the write moved the bar back
    p->AggiornaTempiInj();
    EXPECT_EQ(p->LblTimeCor[2]->text(), QStringLiteral("0"));
    EXPECT_TRUE(prompts->shown.empty());
}

}  // namespace
