// The window asked to close through the X server, as its close button does, while the question about a file whose
// write the communication program's death cut is up: the toolkit drops that request while the question holds the
// window, so the program keeps it, and once the question is answered the close goes on. Judged from the slow unit's
// own report: No writes nothing more into it.
#include "comm/MDIFrm.h"
#include "pages/service/FrmFirmware.h"
#include "support/ProgramInFront.h"
#include "support/XServer.h"
#include "ui/FileDialogs.h"
#include "ui/MessageBoxes.h"
#include <QAbstractButton>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class CloseDuringQuestion : public xserver::ProgramInFront {
protected:
    QStringList OpzioniUnita() const override { return {QStringLiteral("delayms=60")}; }
};

TEST_F(CloseDuringQuestion, ACloseAskedWhileTheQuestionIsUpGoesOnOnceItIsAnswered) {
    const QString file = unit.path("Kest/ConfigLPG/cliente.var");
    ASSERT_TRUE(QFile::copy(unit.path("lng/selvo.xar"), file));
    dialogs::setChooser([&](const dialogs::FileRequest&) { return file; });
    ui::installMessageBoxPresenter();
    ui::installNoticePresenter();
    // PrjCom dies as the third map chunk goes out, and again as it goes out once more: the write is cut for good.
    int pezzi = 0, uccisioni = 0;
    ModPipe::OsservatoreRichieste = [&](const ByteString& f) {
        const bool pezzo = f.size() > 12 && uint8_t(f[2]) == LineaTrama && uint8_t(f[11]) == EcuScriviMappa && uint8_t(f[12]) == 0xDC;
        if (pezzo && ++pezzi <= 2) {
            ++uccisioni;
            live::LiveUnit::killPrjCom();
        }
    };
    // Once the question is up: the window is asked to close, and a while later the question is answered No.
    QByteArray allaDomanda;
    bool chiesta = false, aperta = false;
    QElapsedTimer dallaChiusura;
    QTimer guarda;
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        auto* domanda = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!domanda || !domanda->button(QMessageBox::No)) return;
        if (!chiesta) {
            chiesta = true;
            allaDomanda = unit.unitReport().at("map");
            ASSERT_TRUE(xserver::askToClose(unit.mdi.get()));
            dallaChiusura.start();
        } else if (dallaChiusura.elapsed() > 1500) {
            aperta = unit.mdi->isVisible();
            domanda->button(QMessageBox::No)->click();
        }
    });
    guarda.start(50);
    unit.mdi->frmFirmware->CmdApriTutto_Click();
    ASSERT_TRUE(unit.waitFor([&] { return chiesta; }, 300)) << "no question came";
    ASSERT_TRUE(unit.waitFor([&] { return ModMain::StatoComunicazione == StatoUscita && !unit.mdi->isVisible(); }, 120))
        << "the close asked while the question was up did not go on";
    guarda.stop();
    ModPipe::OsservatoreRichieste = nullptr;
    dialogs::setChooser(nullptr);

    EXPECT_EQ(uccisioni, 2);
    EXPECT_TRUE(aperta) << "the window closed while the question was still up";
    EXPECT_EQ(unit.unitReport().at("map"), allaDomanda) << "the file was written again after No";
}

}  // namespace
