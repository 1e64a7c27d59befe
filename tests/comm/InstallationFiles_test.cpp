// Start-up with damaged or missing installation files: each is named in one box that says what the
// program does, the program stops without usable message definitions or dictionary and goes on
// without the scale file or the firmware image; out-of-range numbers are refused, not cast.
#include "MainWindowFixture.h"
#include "comm/FrmSchermate.h"
#include "link/ModBlck.h"
#include "lingue/ClsLingue.h"
#include "pages/service/FrmFirmware.h"
#include "startup/ModMain.h"
#include "support/FakeLink.h"
#include "support/SRecords.h"
#include "ui/TwoRowTabStrip.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using mwtest::MainWindowTest;
using Lines = QStringList;
using Edit = std::function<void(Lines&)>;

const char* const Files[] = {"bin/SetCom.ini", "bin/Flash.ini", "bin/Tessil560.frh", "lng/Dm3.diz",
                             "lng/ConfigScale.ini"};

// An installation tree copied from the built one, English chosen, and start-up run on it.
class InstallationFiles : public ::testing::Test {
protected:
    void SetUp() override {
        qputenv("GASTOOL_SKIP_SPLASH", "1");
        prompts = fake::ScriptedPrompt::install();
        Reset();
    }
    void TearDown() override { prompt::setPresenter(nullptr); }

    void Reset() {
        root = std::make_unique<QTemporaryDir>();
        ASSERT_TRUE(root->isValid());
        for (const char* d : {"bin", "lng"}) ASSERT_TRUE(QDir(root->path()).mkpath(QString::fromLatin1(d)));
        for (const char* f : Files)
            ASSERT_TRUE(QFile::copy(QStringLiteral(ROOT_DIR "/") + f, Path(f))) << f;
        Write("lng/Dm3.con", {"0", ""});
        prompts->shown.clear();
    }

    QString Path(const char* file) const { return root->filePath(QString::fromLatin1(file)); }

    Lines Read(const char* file) const {
        QFile f(Path(file));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    }
    void Write(const char* file, const Lines& lines) const {
        QFile f(Path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(lines.join(QStringLiteral("\r\n")).toUtf8());
    }

    // The boxes that name an installation file (start-up may show others, such as the communication
    // program's failure to start, which these tests do not look at).
    std::vector<prompt::Box> FileBoxes() const {
        std::vector<prompt::Box> out;
        for (const prompt::Box& b : prompts->shown)
            if (b.text.contains(QStringLiteral("nstallation file")) || b.text.contains(QStringLiteral("file di installazione")))
                out.push_back(b);
        return out;
    }

    std::unique_ptr<QTemporaryDir> root;
    std::shared_ptr<fake::ScriptedPrompt> prompts;
};

// ---- Edits of the installed files

// The line of the k-th "[MSG]" record plus `offset` (1 its number, 3 its read frame, 7 its list).
qsizetype RecordLine(const Lines& l, int k, int offset) {
    int seen = -1;
    for (qsizetype i = 0; i < l.size(); ++i)
        if (l[i] == QLatin1String("[MSG]") && ++seen == k) return i + offset;
    return -1;
}
Edit SetRecordLine(int k, int offset, const QString& text) {
    return [=](Lines& l) { l[RecordLine(l, k, offset)] = text; };
}
// Replaces variable `e` of record k's list.
Edit SetVariable(int k, int e, const QString& entry) {
    return [=](Lines& l) {
        QStringList entries = l[RecordLine(l, k, 7)].split(u';');
        entries[e] = entry;
        l[RecordLine(l, k, 7)] = entries.join(u';');
    };
}
Edit KeepVariables(int k, int n) {
    return [=](Lines& l) { l[RecordLine(l, k, 7)] = l[RecordLine(l, k, 7)].split(u';').mid(0, n).join(u';'); };
}
Edit DropRecordsFrom(int k) {
    return [=](Lines& l) {
        const qsizetype first = RecordLine(l, k, 0);
        qsizetype end = first;
        while (end < l.size() && !l[end].startsWith(QLatin1String("[Attesa"))) ++end;
        l.erase(l.begin() + first, l.begin() + end);
    };
}
// The value line after a key (or the key itself with offset 0).
Edit SetAfterKey(const QString& key, const QString& text, int offset = 1) {
    return [=](Lines& l) { l[l.indexOf(key) + offset] = text; };
}
Edit DropKey(const QString& key) {
    return [=](Lines& l) { l.remove(l.indexOf(key), 2); };
}
Edit ReplaceAll(const Lines& content) {
    return [=](Lines& l) { l = content; };
}
Edit DropLinesStartingWith(const QString& prefix) {
    return [=](Lines& l) { l.removeIf([&](const QString& s) { return s.startsWith(prefix); }); };
}
Edit ChangeFirstLineStartingWith(const QString& prefix, const std::function<QString(QString)>& change) {
    return [=](Lines& l) {
        for (QString& s : l)
            if (s.startsWith(prefix)) {
                s = change(s);
                return;
            }
    };
}

// The file cut short after the line at `fraction` of its length, as a copy broken off half way leaves it.
Edit CutAt(double fraction) {
    return [=](Lines& l) { l = l.mid(0, static_cast<qsizetype>(l.size() * fraction)); };
}

Lines FifteenSectors() {
    Lines l;
    for (int i = 0; i < 15; ++i)
        l << QStringLiteral("H%1 - H%2").arg(0xF00000 + i * 0x1000, 8, 16, QChar(u'0')).arg(0xF00FFF + i * 0x1000, 8, 16, QChar(u'0')).toUpper();
    return l;
}

enum class Outcome { Stops, GoesOn, GoesOnWithoutUpdate };

struct Case {
    const char* what;
    const char* file;
    Edit edit;              // nothing: the file is removed
    Outcome outcome;
    QString detail;         // a part of the message that tells what is wrong
};

TEST_F(InstallationFiles, EachDamagedFileIsNamedWithWhatTheProgramDoes) {
    const QString setcom = QStringLiteral("SetCom.ini");
    const std::vector<Case> cases = {
        // The message definitions: without them no unit can be reached, so the program stops.
        {"definitions missing", "bin/SetCom.ini", nullptr, Outcome::Stops, "is missing"},
        {"definitions empty", "bin/SetCom.ini", ReplaceAll({""}), Outcome::Stops, "the file is empty"},
        {"no [MSG] record", "bin/SetCom.ini", DropLinesStartingWith("[MSG]"), Outcome::Stops,
         "it defines no block (no \"[MSG]\" line)"},
        {"eleven records", "bin/SetCom.ini", DropRecordsFrom(11), Outcome::Stops,
         "it defines 11 blocks where the program needs 12"},
        {"live block's list shortened", "bin/SetCom.ini", KeepVariables(1, 30), Outcome::Stops,
         "block 1 (\"BLK_1\") has 30 elements where the program needs 50"},
        {"configuration block's list shortened", "bin/SetCom.ini", KeepVariables(3, 47), Outcome::Stops,
         "block 3 (\"BLK_3\") has 47 elements where the program needs 48"},
        {"live block with another number", "bin/SetCom.ini", SetRecordLine(1, 1, "7"), Outcome::Stops,
         "block 1 (\"BLK_1\") has the number \"7\" where the program needs 1"},
        {"read frame with a wrong checksum", "bin/SetCom.ini", SetRecordLine(3, 3, "4102030E4F"), Outcome::Stops,
         "the read frame of block 3 (\"BLK_3\"), \"4102030E4F\", is not a frame of the control unit"},
        {"read frame not hex", "bin/SetCom.ini", SetRecordLine(2, 3, "41020X0D4D"), Outcome::Stops,
         "the read frame of block 2"},
        {"position 2^31", "bin/SetCom.ini", SetVariable(1, 0, "UW,2147483648,1"), Outcome::Stops,
         "element 0 of block 1 (\"BLK_1\"), \"UW,2147483648,1\", has a position outside the reply frame (1 to 255)"},
        {"position 2^31 - 1", "bin/SetCom.ini", SetVariable(3, 2, "SB,2147483647,1"), Outcome::Stops,
         "has a position outside the reply frame (1 to 256)"},
        {"position 2^32 + 6", "bin/SetCom.ini", SetVariable(2, 0, "UB,4294967302,1"), Outcome::Stops,
         "\"UB,4294967302,1\", has a position outside the reply frame"},
        {"negative position", "bin/SetCom.ini", SetVariable(2, 0, "UB,-2147483648,1"), Outcome::Stops,
         "has a position outside the reply frame"},
        {"position past the longest frame", "bin/SetCom.ini", SetVariable(11, 70, "UB,257,1"), Outcome::Stops,
         "element 70 of block 11 (\"EMULA_LAMBDA\"), \"UB,257,1\""},
        {"position not a number", "bin/SetCom.ini", SetVariable(5, 3, "UB,six,1"), Outcome::Stops,
         "\"UB,six,1\", has a position outside the reply frame"},
        {"block number 2^31", "bin/SetCom.ini", SetRecordLine(6, 1, "2147483648"), Outcome::Stops,
         "block 6 (\"RIT_COM\") has the number \"2147483648\", outside -2147483648 to 2147483647"},
        {"factor 2^31", "bin/SetCom.ini", SetVariable(2, 6, "SB,12,2147483648"), Outcome::Stops,
         "has a factor that is not a whole number from -2147483648 to 2147483647"},
        {"unknown type", "bin/SetCom.ini", SetVariable(7, 0, "UX,6,1"), Outcome::Stops,
         "has a type other than UB, SB, UW, SW and SL"},
        {"entry without a factor", "bin/SetCom.ini", SetVariable(8, 1, "SB,7"), Outcome::Stops,
         "\"SB,7\", does not give a type, a position and a factor"},
        {"link time-out missing", "bin/SetCom.ini", DropKey("[AttesaPipe_usec]"), Outcome::Stops,
         "the key \"[AttesaPipe_usec]\" is missing"},
        {"link time-out zero", "bin/SetCom.ini", SetAfterKey("[AttesaPipe_usec]", "0"), Outcome::Stops,
         "the value \"0\" of \"[AttesaPipe_usec]\" is outside 1 to 60000000"},
        {"link time-out absurd", "bin/SetCom.ini", SetAfterKey("[AttesaPipe_usec]", "99999999999"), Outcome::Stops,
         "the value \"99999999999\" of \"[AttesaPipe_usec]\" is outside"},
        {"link time-out 2^31", "bin/SetCom.ini", SetAfterKey("[AttesaPipe_usec]", "2147483648"), Outcome::Stops,
         "the value \"2147483648\" of \"[AttesaPipe_usec]\" is outside"},
        {"normal wait zero", "bin/SetCom.ini", SetAfterKey("[AttesaGlobale_usec]", "0"), Outcome::Stops,
         "the value \"0\" of \"[AttesaGlobale_usec]\" is outside 1000 to 65535000"},
        {"normal wait missing", "bin/SetCom.ini", DropKey("[AttesaGlobale_usec]"), Outcome::Stops,
         "the key \"[AttesaGlobale_usec]\" is missing"},
        {"multiplier not a number", "bin/SetCom.ini", SetAfterKey("[MolAttesaGlobale]", "ten"), Outcome::Stops,
         "the value \"ten\" of \"[MolAttesaGlobale]\" is not a number"},
        {"long wait past 16 bits of milliseconds", "bin/SetCom.ini", SetAfterKey("[MolAttesaGlobale]", "1000"),
         Outcome::Stops, "the value \"1000\" of \"[MolAttesaGlobale]\" is outside 1 to 262"},
        {"time-out shorter than the long wait", "bin/SetCom.ini", SetAfterKey("[AttesaPipe_usec]", "900000"),
         Outcome::Stops, "the link's time-out (900000 microseconds) is not longer than the wait around the store "
                         "command (1000000 microseconds)"},

        // The dictionary: without it nothing can be shown; its message is English.
        {"dictionary missing", "lng/Dm3.diz", nullptr, Outcome::Stops, "is missing. Without it the program cannot show its texts"},
        {"dictionary empty", "lng/Dm3.diz", ReplaceAll({""}), Outcome::Stops, "it holds no language"},
        {"dictionary text before the first ###", "lng/Dm3.diz", [](Lines& l) { l.prepend("stray"); }, Outcome::Stops,
         "is damaged: line 1: a text comes before the first \"###\" line"},
        {"dictionary cut short in its second language", "lng/Dm3.diz", CutAt(0.8), Outcome::Stops,
         "is incomplete: the language \"Italiano\" holds"},
        {"dictionary cut short in its first language", "lng/Dm3.diz",
         [](Lines& l) { l = l.mid(0, l.indexOf("[Frm_Param]")); }, Outcome::Stops,
         "is incomplete: the language \"English\" lacks the section [Frm_Param]"},
        {"dictionary cut short inside a window's section", "lng/Dm3.diz",
         [](Lines& l) { l = l.mid(0, l.indexOf("[Frm_FreezeFrame]") + 10); }, Outcome::Stops,
         "is incomplete: the language \"English\" ends inside the section [Frm_FreezeFrame]"},
        {"dictionary cut short before the numbered texts end", "lng/Dm3.diz", CutAt(0.05), Outcome::Stops,
         "is incomplete: the language \"English\" holds"},
        {"dictionary cut short inside the program's own messages", "lng/Dm3.diz",
         [](Lines& l) { l = l.mid(0, l.indexOf("[Msg_Taratura]") + 4); }, Outcome::Stops,
         "is incomplete: the language \"English\" ends inside the section [Msg_Taratura]"},

        // The scale file: the program goes on with what it could read.
        {"scale file missing", "lng/ConfigScale.ini", nullptr, Outcome::GoesOn, "is missing. The program goes on"},
        {"scale file empty", "lng/ConfigScale.ini", ReplaceAll({"", ""}), Outcome::GoesOn, "the file is empty"},
        {"no lambda probe", "lng/ConfigScale.ini", DropLinesStartingWith("[Lambda_"), Outcome::GoesOn,
         "it holds no \"[Lambda_\" section"},
        {"no injector type", "lng/ConfigScale.ini", DropLinesStartingWith("[InjType_"), Outcome::GoesOn,
         "it holds no \"[InjType_\" section"},
        {"table value out of range", "lng/ConfigScale.ini",
         [](Lines& l) { l[l.indexOf(QRegularExpression("^\\[InjType_.*")) + 2] = "99999999999"; }, Outcome::GoesOn,
         "1 of the values in its tables cannot be read"},
        {"filter constant not a number", "lng/ConfigScale.ini", SetAfterKey("[K_Lambda]", "fast"), Outcome::GoesOn,
         "the value \"fast\" of \"[K_Lambda]\" is not a number"},

        // The flash layout and the firmware image: the program goes on without the firmware update.
        {"flash layout missing", "bin/Flash.ini", nullptr, Outcome::GoesOnWithoutUpdate, "Flash.ini\" is missing"},
        {"flash layout empty", "bin/Flash.ini", ReplaceAll({"", ""}), Outcome::GoesOnWithoutUpdate, "it lists no flash sector"},
        {"sector line not a sector", "bin/Flash.ini", SetAfterKey("H00FC0000 - H00FC7FFF", "H00FC0000 - H00FC7FF", 0),
         Outcome::GoesOnWithoutUpdate, "line 1, \"H00FC0000 - H00FC7FF\", is not a flash sector"},
        {"fifteen sectors", "bin/Flash.ini", ReplaceAll(FifteenSectors()), Outcome::GoesOnWithoutUpdate,
         "it lists more than 14 flash sectors"},
        {"sector at 0x80000000 and above", "bin/Flash.ini", ReplaceAll({"H80000000 - H80007FFF"}),
         Outcome::GoesOnWithoutUpdate,
         "line 1, \"H80000000 - H80007FFF\", names an address outside the control unit's flash (H00000000 to H00FFFFFF)"},
        {"sector of 2 GB", "bin/Flash.ini", ReplaceAll({"H00000000 - H7FFFFFFE"}), Outcome::GoesOnWithoutUpdate,
         "names an address outside the control unit's flash"},
        {"sector ending before it starts", "bin/Flash.ini", ReplaceAll({"H00FC8000 - H00FC7FFF"}),
         Outcome::GoesOnWithoutUpdate, "the sector on line 1, \"H00FC8000 - H00FC7FFF\", ends before it starts"},
        {"overlapping sectors", "bin/Flash.ini", ReplaceAll({"H00FC0000 - H00FC7FFF", "", "H00FC4000 - H00FFFFFF"}),
         Outcome::GoesOnWithoutUpdate, "the sector on line 3, \"H00FC4000 - H00FFFFFF\", does not come after the one before it"},
        {"image missing", "bin/Tessil560.frh", nullptr, Outcome::GoesOnWithoutUpdate, "Tessil560.frh\" is missing"},
        {"image empty", "bin/Tessil560.frh", ReplaceAll({""}), Outcome::GoesOnWithoutUpdate, "the file is empty"},
        {"record with a wrong checksum", "bin/Tessil560.frh",
         ChangeFirstLineStartingWith("S2", [](QString s) { return s.left(s.size() - 2) + (s.endsWith("00") ? "01" : "00"); }),
         Outcome::GoesOnWithoutUpdate, "line 4 is not a valid S2 record"},
        {"record outside the sectors", "bin/Tessil560.frh", [](Lines& l) { l.append(fake::S2Record(0x001000, "\x01\x02")); },
         Outcome::GoesOnWithoutUpdate, "(address 001000) lies outside the flash sectors of"},
        {"address marker on the last line", "bin/Tessil560.frh", [](Lines& l) { l.append("[AdrFrmwarEcu]"); },
         Outcome::GoesOnWithoutUpdate, "has no address after it"},
        {"identification outside the image", "bin/Tessil560.frh", SetAfterKey("[AdrFrmwarEcu]", "01000000"),
         Outcome::GoesOnWithoutUpdate, "the identification address \"01000000\" is not a hex address inside the flash sectors"},
        {"identification address not hex", "bin/Tessil560.frh", SetAfterKey("[AdrFrmwarEcu]", "00FFC0XX"),
         Outcome::GoesOnWithoutUpdate, "the identification address \"00FFC0XX\""},
        {"no record at all", "bin/Tessil560.frh", DropLinesStartingWith("S2"), Outcome::GoesOnWithoutUpdate,
         "no S2 record fills the firmware identification at address 00FFC000"},
    };

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Reset();
        if (c.edit) {
            Lines l = Read(c.file);
            c.edit(l);
            Write(c.file, l);
        } else {
            ASSERT_TRUE(QFile::remove(Path(c.file)));
        }

        const bool goesOn = ModMain::Avvio(root->path());

        const std::vector<prompt::Box> boxes = FileBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        const prompt::Box& box = boxes[0];
        EXPECT_TRUE(box.text.contains(QStringLiteral("\"") + QDir::toNativeSeparators(Path(c.file)) + QStringLiteral("\"")))
            << box.text.toStdString();
        EXPECT_TRUE(box.text.contains(c.detail)) << box.text.toStdString();
        EXPECT_EQ(box.buttons, prompt::Buttons::Ok);
        switch (c.outcome) {
        case Outcome::Stops:
            EXPECT_FALSE(goesOn);
            EXPECT_EQ(box.icon, prompt::Icon::Critical);
            EXPECT_TRUE(box.text.contains(QStringLiteral("so it will close"))) << box.text.toStdString();
            break;
        case Outcome::GoesOn:
            EXPECT_TRUE(goesOn);
            EXPECT_EQ(box.icon, prompt::Icon::Warning);
            EXPECT_TRUE(box.text.contains(QStringLiteral("The program goes on with what it could read")));
            EXPECT_TRUE(ModMain::ImmagineFirmwareValida);
            break;
        case Outcome::GoesOnWithoutUpdate:
            EXPECT_TRUE(goesOn);
            EXPECT_EQ(box.icon, prompt::Icon::Warning);
            EXPECT_TRUE(box.text.contains(QStringLiteral("the firmware update is not available")));
            EXPECT_EQ(ModMain::IdFirmwareImmagine, ModMain::IdFirmwareAssente);
            EXPECT_FALSE(ModMain::ImmagineFirmwareValida);
            break;
        }
        if (goesOn) {
            // Nothing was sized from a refused number, and the definitions are whole.
            EXPECT_LE(ModMain::ImmagineFlash.size(), 0x1000000u);
            EXPECT_EQ(ModBlck::Blocchi.size(), 12u);
            EXPECT_EQ(ModMain::PrimoAvvio, 1);
        }
    }
}

TEST_F(InstallationFiles, AnIntactInstallationShowsNoFileMessage) {
    EXPECT_TRUE(ModMain::Avvio(root->path()));
    EXPECT_TRUE(FileBoxes().empty());
    EXPECT_TRUE(ModMain::ImmagineFirmwareValida);
    EXPECT_FALSE(ModMain::ProblemaImmagine);
    EXPECT_EQ(ModBlck::Blocchi.size(), 12u);
}

TEST_F(InstallationFiles, EveryUnusableFileIsNamedInOneBoxInTheChosenLanguage) {
    Write("lng/Dm3.con", {"1", ""});
    ASSERT_TRUE(QFile::remove(Path("bin/Tessil560.frh")));
    ASSERT_TRUE(QFile::remove(Path("lng/ConfigScale.ini")));
    Lines setcom = Read("bin/SetCom.ini");
    SetAfterKey("[AttesaGlobale_usec]", "0")(setcom);
    Write("bin/SetCom.ini", setcom);

    EXPECT_FALSE(ModMain::Avvio(root->path()));
    const std::vector<prompt::Box> boxes = FileBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    const QStringList paragraphs = boxes[0].text.split(QStringLiteral("\n\n"));
    ASSERT_EQ(paragraphs.size(), 3);
    const auto named = [&](const char* file) { return QStringLiteral("\"") + QDir::toNativeSeparators(Path(file)) + QStringLiteral("\""); };
    EXPECT_TRUE(paragraphs[0].startsWith(QStringLiteral("Il file di installazione ") + named("bin/SetCom.ini") +
                                         QStringLiteral(" è danneggiato: il valore \"0\" di \"[AttesaGlobale_usec]\"")))
        << paragraphs[0].toStdString();
    EXPECT_TRUE(paragraphs[0].contains(QStringLiteral("quindi verrà chiuso")));
    EXPECT_TRUE(paragraphs[1].startsWith(QStringLiteral("Manca il file di installazione ") + named("lng/ConfigScale.ini")));
    EXPECT_TRUE(paragraphs[2].startsWith(QStringLiteral("Manca il file di installazione ") + named("bin/Tessil560.frh")));
    EXPECT_TRUE(paragraphs[2].contains(QStringLiteral("l'aggiornamento del firmware non è disponibile")));
    EXPECT_EQ(boxes[0].icon, prompt::Icon::Critical);
    EXPECT_EQ(boxes[0].title, Lingue.VoceDizionario(1, 0));
}

// Connected to a unit while the image could not be loaded: no page change, no exit, and the service
// page names the file and offers no update.
TEST_F(MainWindowTest, WithoutAUsableImageTheServicePageSaysWhyAndNothingElseHappens) {
    using ModMain::Difetto;
    const ModMain::ProblemaFile problems[] = {
        {ModMain::PathFirmware, Difetto::Manca, {}},
        {ModMain::PathFlash, Difetto::SettoreFuori, {"1", "H80000000 - H80007FFF", "H00000000", "H00FFFFFF"}},
    };
    ModMain::IdFirmwareImmagine = ModMain::IdFirmwareAssente;
    for (const auto& problem : problems) {
        ModMain::ProblemaImmagine = problem;
        ModMain::FlagCollegamentoPerso = 1;
        mdi->SelezioneScheda(PaginaGenerale);
        Tick();
        EXPECT_EQ(ModMain::StatoComunicazione, StatoConnesso);
        EXPECT_EQ(ModMain::PaginaAttiva, PaginaGenerale);
        EXPECT_EQ(ModMain::FlagUscita, 0);
        EXPECT_TRUE(mdi->frmSchermate->isEnabled());

        mdi->frmSchermate->SSTab1->setTab(8);
        ASSERT_EQ(ModMain::PaginaAttiva, PaginaServizio);
        const QString message = mdi->frmFirmware->LblMsg->text();
        EXPECT_EQ(message, ModMain::AggiornamentoNonDisponibile() + QStringLiteral("\r\n\r\n") +
                               ModMain::DescriviProblema(problem));
        EXPECT_TRUE(message.contains(QDir::toNativeSeparators(problem.percorso))) << message.toStdString();
        EXPECT_EQ(mdi->frmFirmware->LblRelFle_Val->text(), QStringLiteral("---"));
        EXPECT_FALSE(mdi->frmFirmware->CmdUpdate->isEnabled());
        mdi->frmFirmware->CmdUpdate_Click();
        EXPECT_EQ(ModMain::FlagAggiornaFirmware, 0);
        EXPECT_TRUE(prompts->shown.empty());
    }
}

}  // namespace
