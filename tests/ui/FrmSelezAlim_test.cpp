// Tests of the fuel question: its texts and the file it leaves for loading.
#include "comm/FrmSelezAlim.h"
#include "lingue/ClsLingue.h"
#include "startup/ModMain.h"

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Runs the fuel question against a small dictionary written to a temporary folder. Each test calls
// carica first, because the window has its captions from the global Lingue as soon as it is built.
// The answer comes back through the shared ModMain::FileDaCaricare: a path for a chosen fuel,
// empty when the question is cancelled or closed.
class FuelChoiceTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Both files are closed before LoadDizionario reads them, so nothing stays in a buffer. A
    // failed ASSERT here leaves only this helper; the calling test runs on.
    void carica(const QByteArray& testi) {
        QFile f(dir.filePath("Dm3.diz"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("###\r\n#English&1&\r\n" + testi);
        f.close();
        QFile c(dir.filePath("Dm3.con"));
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write("0\r\n");
        c.close();
        Lingue.SetPathDizionario(dir.filePath("Dm3.diz"));
        Lingue.SetPathAttualeLingua(dir.filePath("Dm3.con"));
        ASSERT_TRUE(Lingue.LoadDizionario());
        ModMain::ImpostaPercorsi("/opt/root");
    }
};

// Captions are found by position, so the fillers matter: the title is entry 6 of its section, the
// question entry 10 and Cancel entry 13.
const QByteArray Sezioni =
    "Title\r\n[FrmMisc]\r\nm1\r\nm2\r\nm3\r\nm4\r\nm5\r\nReset to default\r\n"
    "[Frm_AutoTuning]\r\nLPG\r\nCNG\r\na3\r\na4\r\na5\r\na6\r\na7\r\na8\r\na9\r\nWhich fuel?\r\na11\r\na12\r\nCancel\r\n";

TEST_F(FuelChoiceTest, TextsComeFromTheTwoSections) {
    carica(Sezioni);
    FrmSelezAlim f;
    EXPECT_EQ(f.windowTitle(), "Reset to default");
    EXPECT_EQ(f.CmdGpl->text(), "LPG");
    EXPECT_EQ(f.CmdCng->text(), "CNG");
    EXPECT_EQ(f.LblQuestion->text(), "Which fuel?");
    EXPECT_EQ(f.CmdAnnulla->text(), "Cancel");
}

TEST_F(FuelChoiceTest, EachAnswerLeavesItsFile) {
    struct Caso {
        const char* name;
        std::function<void(FrmSelezAlim&)> risposta;
        // A pointer, because the table is built before carica sets the paths; the value is read
        // only when compared.
        const QString* atteso;  // the path variable expected, or none
    };
    const std::vector<Caso> casi = {
        {"LPG", [](FrmSelezAlim& f) { f.CmdGpl->click(); }, &ModMain::PathXarGpl},
        {"CNG", [](FrmSelezAlim& f) { f.CmdCng->click(); }, &ModMain::PathXarCng},
        {"cancel button", [](FrmSelezAlim& f) { f.CmdAnnulla->click(); }, nullptr},
        {"close box", [](FrmSelezAlim& f) { f.close(); }, nullptr},
    };
    carica(Sezioni);
    // Equal or empty paths would let a wrong answer pass.
    ASSERT_NE(ModMain::PathXarGpl, ModMain::PathXarCng);
    ASSERT_FALSE(ModMain::PathXarGpl.isEmpty());
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.name);
        ModMain::FileDaCaricare = "left over from an earlier request";
        FrmSelezAlim f;
        // Building the window must already clear the old request, before any answer.
        EXPECT_EQ(ModMain::FileDaCaricare, "");
        f.show();
        c.risposta(f);
        EXPECT_FALSE(f.isVisible());
        EXPECT_EQ(ModMain::FileDaCaricare, c.atteso ? *c.atteso : QString());
    }
}

TEST_F(FuelChoiceTest, WithoutTheSectionTheCaptionsAreEmptyButTheWindowWorks) {
    carica("Title\r\n[FrmMisc]\r\n");
    FrmSelezAlim f;
    EXPECT_EQ(f.CmdGpl->text(), "");
    EXPECT_EQ(f.CmdCng->text(), "");
    EXPECT_EQ(f.LblQuestion->text(), "");
    EXPECT_EQ(f.CmdAnnulla->text(), "");
    f.show();
    f.CmdCng->click();
    EXPECT_EQ(ModMain::FileDaCaricare, ModMain::PathXarCng);
}

}  // namespace
