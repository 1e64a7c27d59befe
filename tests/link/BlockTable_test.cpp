// The message-definitions reader (installed file and malformed ones), edit lists and block reads.
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using fake::bytes;
using fake::hex;

namespace {

// Writes a settings file with the given lines and line end, and reads it into the table.
void loadSetCom(const QStringList& lines, const char* lineEnd = "\r\n") {
    // The directory is static, so all calls write the same path and it lives until the program
    // ends. Truncating on open keeps the tail of a longer earlier file from surviving into a
    // shorter one.
    static QTemporaryDir dir;
    const QString path = dir.path() + "/SetCom.ini";
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // join puts the line end only between lines, so the last line has none and the reader must
    // still accept it.
    f.write(lines.join(QString::fromLatin1(lineEnd)).toLatin1());
    // Closing flushes the text to disk before the reader opens the same path.
    f.close();
    ModBlck::CaricaSetCom(path);
}

// A "[MSG]" record of eight lines.
QStringList record(const QString& id, const QString& name, const QString& request, const QString& list) {
    // The variable list is the eighth line, seven after the key. The three dashes fill lines whose
    // content these tests don't check.
    return {"[MSG]", id, name, request, "-", "-", "-", list};
}

// Width in bytes of a variable. Every type other than UB and SB counts as two, which is why the
// contiguity test also rejects SL.
int widthOf(const QString& type) { return (type == "UB" || type == "SB") ? 1 : 2; }

// Even without a file the table isn't empty: index 0 exists in the blocks, in that block's
// variables and in the line settings.
TEST(SetComReader, MissingFileLeavesOneEmptyRecord) {
    ModBlck::CaricaSetCom("/nonexistent/SetCom.ini");
    ASSERT_EQ(ModBlck::Blocchi.size(), 1u);
    EXPECT_EQ(ModBlck::Blocchi[0].Tipi.size(), 1u);
    EXPECT_EQ(ModBlck::Blocchi[0].Val.size(), 1u);
    EXPECT_EQ(ModBlck::AttesaPipe_usec, 0);
    ASSERT_EQ(ModBlck::ParametriLinea.size(), 1u);
    EXPECT_TRUE(ModBlck::ParametriLinea[0].empty());
}

// Each case writes its lines, loads them and then checks the global ModBlck tables. The cases run
// one after another in the same process, so the exact record counts also show that a load replaces
// the previous contents instead of adding to them.
TEST(SetComReader, RecordsVariablesAndKeys) {
    struct Case {
        const char* what;
        QStringList lines;
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"a list ending in ';' gives one more, empty variable",
         record("3", "B", "4102030E4E", "UB,6,1;SW , 7 , -2 ;"),
         [] {
             // The list splits at ';' into three entries, the last one empty, which leaves type,
             // position and factor at their defaults. Blanks around items are dropped: "SW , 7 ,
             // -2 " gives SW, 7 and -2.
             const Blocco& b = ModBlck::Blocchi[0];
             ASSERT_EQ(b.Tipi.size(), 3u);
             EXPECT_EQ(b.Id, 3);
             EXPECT_EQ(b.Nome, "B");
             EXPECT_EQ(b.Richiesta, "4102030E4E");
             EXPECT_EQ(b.Tipi[1], "SW");
             EXPECT_EQ(b.Posizioni[1], 7);
             EXPECT_EQ(b.Fattori[1], -2);
             EXPECT_EQ(b.Tipi[2], "");
             EXPECT_EQ(b.Posizioni[2], 0);
             EXPECT_EQ(b.Fattori[2], 0);
             EXPECT_EQ(b.Val.size(), 3u);
         }},
        {"keys in lower case count, a key with a blank before it does not",
         QStringList{"[msg]", "4", "A", "00", "", "", "", "UB,6,1", " [MSG]", "9", "X", "00", "", "", "", "UB,6,1"},
         [] {
             // Since " [MSG]" is not recognised as a key, the lines after it start no second
             // record and Id 9 appears nowhere.
             ASSERT_EQ(ModBlck::Blocchi.size(), 1u);
             EXPECT_EQ(ModBlck::Blocchi[0].Id, 4);
         }},
        {"unreadable items are skipped, entries with fewer than three items keep what they have",
         record("x1", "N", "4102030E4E", "UB,six,1;UW,8;SB") + record("2", "M", "", "UB,6,1"),
         [] {
             // An unreadable number leaves 0 without stopping the rest: "UB,six,1" gets position 0
             // but still factor 1, and "UW,8" keeps position 8 with factor 0. The second record
             // shows that reading goes on after the bad one.
             ASSERT_EQ(ModBlck::Blocchi.size(), 2u);
             const Blocco& b = ModBlck::Blocchi[0];
             EXPECT_EQ(b.Id, 0);
             EXPECT_EQ(b.Posizioni[0], 0);
             EXPECT_EQ(b.Fattori[0], 1);
             EXPECT_EQ(b.Posizioni[1], 8);
             EXPECT_EQ(b.Fattori[1], 0);
             EXPECT_EQ(b.Tipi[2], "SB");
             EXPECT_EQ(ModBlck::Blocchi[1].Id, 2);
         }},
        {"a record cut off by the end of the file keeps what it read",
         record("1", "A", "00", "UB,6,1") + QStringList{"[MSG]", "5", "Cut"},
         [] {
             // The file ends after the name, so the variable list is never reached and Val stays
             // empty, unlike the one-variable block that a missing file leaves.
             ASSERT_EQ(ModBlck::Blocchi.size(), 2u);
             EXPECT_EQ(ModBlck::Blocchi[1].Id, 5);
             EXPECT_EQ(ModBlck::Blocchi[1].Nome, "Cut");
             EXPECT_TRUE(ModBlck::Blocchi[1].Val.empty());
         }},
        {"the last value of a timing counts",
         QStringList{"[AttesaPipe_usec]", "100", "[AttesaGlobale_usec]", "7", "[attesapipe_usec]", "250",
                     "[MolAttesaGlobale]", "3"},
         [] {
             // The second key is in lower case and still overwrites the 100 with 250.
             EXPECT_EQ(ModBlck::AttesaPipe_usec, 250);
             EXPECT_EQ(ModBlck::AttesaGlobale_usec, 7);
             EXPECT_EQ(ModBlck::MolAttesaGlobale, 3);
         }},
        {"no line setting leaves one empty entry",
         record("1", "A", "00", "UB,6,1"),
         [] {
             ASSERT_EQ(ModBlck::ParametriLinea.size(), 1u);
             EXPECT_TRUE(ModBlck::ParametriLinea[0].empty());
         }},
        {"two line settings in file order, an odd digit count gets a leading 0",
         QStringList{"[FIRMWARE]", "00E10000", "[FIRMWARE]", "ABC"},
         [] {
             // Each [FIRMWARE] adds an entry, whereas a repeated timing overwrites. "ABC" is read
             // as "0ABC", giving the bytes 0A and BC.
             ASSERT_EQ(ModBlck::ParametriLinea.size(), 2u);
             EXPECT_EQ(hex(ModBlck::ParametriLinea[0]), "00 E1 00 00");
             EXPECT_EQ(hex(ModBlck::ParametriLinea[1]), "0A BC");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        loadSetCom(c.lines);
        c.check();
    }
}

TEST(SetComReader, AcceptsBareLineFeeds) {
    loadSetCom(record("1", "Live", "4102030C4C", "UW,6,1;UB,8,1") + QStringList{"[AttesaPipe_usec]", "42"}, "\n");
    ASSERT_EQ(ModBlck::Blocchi.size(), 1u);
    EXPECT_EQ(ModBlck::Blocchi[0].Nome, "Live");
    EXPECT_EQ(ModBlck::Blocchi[0].Tipi.size(), 2u);
    EXPECT_EQ(ModBlck::AttesaPipe_usec, 42);
}

// A record holds value, index and mask. With a mask of 1 or more, a nonzero value sets the mask's
// bits and zero clears them; with a lower mask the value replaces the variable.
TEST(EditLists, MaskRuleInListOrder) {
    Blocco b;
    b.Val = {0x0F, 100, 7};
    const ListaModifiche edits = {
        {5, -1, 0},       // skipped: negative index
        {1, 0, 0x40},     // sets bit 0x40
        {0, 0, 0x01},     // clears bit 0x01
        {55, 1, 0},       // replaces
        {66, 1, -3},      // a mask below 1 replaces too; later records win
        {9, 3, 0},        // beyond the block: skipped
        {0, 2, 0x02},     // clears
    };
    ModBlck::ApplicaModifiche(b, edits);
    // Element 0 goes from 0x0F to 0x4F and then, with bit 0x01 cleared, to 0x4E. Element 1 goes
    // from 100 to 55 to 66, and element 2 from 7 to 5.
    EXPECT_EQ(b.Val, (std::vector<int32_t>{0x4E, 66, 5}));
    // The empty list still has one record, whose index of -1 makes ApplicaModifiche skip it.
    const ListaModifiche empty = ModBlck::ListaVuota();
    ASSERT_EQ(empty.size(), 1u);
    EXPECT_EQ(empty[0].Indice, -1);
}

// ---- The installed definitions

class InstalledSetCom : public fake::LinkTest {};

TEST_F(InstalledSetCom, TwelveBlocksWithTheCountsThePagesNeed) {
    ASSERT_EQ(ModBlck::Blocchi.size(), 12u);
    // These are lower bounds, compared with EXPECT_GE, so a block may gain variables but not fall
    // below its count.
    const size_t minimum[12] = {1, 50, 7, 48, 64, 8, 16, 32, 32, 32, 23, 71};
    const char* names[12] = {"FW", "BLK_1", "BLK_2", "BLK_3", "ERROR_ECU", "COLL", "RIT_COM",
                             "COM_RID", "COM_GAS", "COM_PRESS", "FREEZE_FRAME", "EMULA_LAMBDA"};
    for (size_t i = 0; i < 12; ++i) {
        const Blocco& b = ModBlck::Blocchi[i];
        EXPECT_EQ(b.Nome, names[i]);
        EXPECT_GE(b.Val.size(), minimum[i]) << "block " << i;
        EXPECT_EQ(b.Tipi.size(), b.Val.size());
        // Comparing two booleans checks both directions: block 1 must have Id 1 and no other block
        // may have it.
        EXPECT_EQ(b.Id == 1, i == 1u) << "only the live block has Id 1";
        EXPECT_EQ(b.Id == 5, i == 5u) << "only the production block has Id 5";
        const ByteString request = ModGlobFunct::ConvertiHexInStringa(b.Richiesta);
        // The size is asserted first because the next check reads byte 3.
        ASSERT_EQ(request.size(), 5u) << "block " << i;
        // The whole frame is rebuilt from its command byte and compared, so an error in any of the
        // other four bytes shows up. For "4102030C4C" the command byte is 0x0C.
        EXPECT_EQ(request, fake::unitRequest(static_cast<uint8_t>(request[3]))) << "block " << i;
    }
    EXPECT_EQ(ModBlck::Blocchi[0].Richiesta, "4102032161");
    EXPECT_EQ(ModBlck::Blocchi[1].Richiesta, "4102030C4C");
    EXPECT_EQ(ModBlck::Blocchi[2].Richiesta, "4102030D4D");
    EXPECT_EQ(ModBlck::Blocchi[3].Richiesta, "4102030E4E");
}

TEST_F(InstalledSetCom, WritableBlocksCoverTheirDataContiguously) {
    for (int index : {2, 3, 5, 6, 7, 8, 9, 11}) {
        const Blocco& b = ModBlck::Blocchi[static_cast<size_t>(index)];
        // Data starts at position 6, and each variable must begin where the one before it ended: a
        // UB at 6 is followed by position 7, and a UW at 7 by position 9. A gap or an overlap
        // fails at the first element out of place.
        int32_t expected = 6;
        for (size_t i = 0; i < b.Tipi.size(); ++i) {
            EXPECT_NE(b.Tipi[i], "SL") << "block " << index;
            EXPECT_EQ(b.Posizioni[i], expected) << "block " << index << " element " << i;
            // The reader leaves factor 0 when an entry lacks its third item, so this also catches
            // incomplete entries.
            EXPECT_NE(b.Fattori[i], 0) << "block " << index << " element " << i;
            expected += widthOf(b.Tipi[i]);
        }
        // After the loop, expected - 6 is the number of data bytes. With the 3 further bytes of
        // the payload, a block can hold at most 249.
        EXPECT_LE(expected - 6 + 3, 252) << "block " << index << ": the write payload must fit one frame";
    }
    // The injector states sit at data bytes 14 to 21 of block 3, where the file writer patches them.
    EXPECT_EQ(ModBlck::Blocchi[3].Posizioni[9], 6 + 14);
    // Seven elements after element 9 the position is only seven higher, so elements 9 to 15 must
    // each be one byte wide.
    EXPECT_EQ(ModBlck::Blocchi[3].Posizioni[16], 6 + 21);
    const Blocco& live = ModBlck::Blocchi[1];
    // The check is on the last byte of each variable. Positions 6 to 100 make 95 bytes, so a
    // two-byte variable may start at 99 but not at 100.
    for (size_t i = 0; i < live.Val.size(); ++i)
        EXPECT_LE(live.Posizioni[i] + widthOf(live.Tipi[i]) - 1, 100) << "the live reply holds 95 data bytes";
}

TEST_F(InstalledSetCom, TimingsAndLineSetting) {
    ModBlck::CaricaSetCom(installedFile("bin/SetCom.ini"));   // the fixture shortened the time-out
    // Microseconds become milliseconds, are multiplied and turned back into microseconds. With a
    // wait of 20000 and a multiplier of 50 this gives 1000 ms, or 1000000, and the pipe time-out
    // would have to exceed 2000000. Dividing by 1000.0 keeps the fractions that integer division
    // would drop.
    const double longWaitUsec = ModBlck::AttesaGlobale_usec / 1000.0 * ModBlck::MolAttesaGlobale * 1000.0;
    EXPECT_GT(ModBlck::AttesaPipe_usec, 2 * longWaitUsec);
    EXPECT_LE(longWaitUsec / 1000, 65535) << "waits travel as 16-bit milliseconds";
    ASSERT_EQ(ModBlck::ParametriLinea.size(), 1u);
    EXPECT_EQ(hex(ModBlck::ParametriLinea[0]), "00 E1 00 00");
}

TEST_F(InstalledSetCom, WhatTheReaderAlwaysAcceptedIsNoFault) {
    // A lower-case key, a list closed by ";", no line setting and a timing given twice (the last
    // counts) leave the definitions usable: only what the program cannot work with is refused.
    QFile f(installedFile("bin/SetCom.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList lines = QString::fromLatin1(f.readAll()).split("\r\n");
    // The position is taken before the key changes to lower case, because indexOf is
    // case-sensitive; it then locates the list seven lines further on.
    const qsizetype firstRecord = lines.indexOf("[MSG]");
    lines[firstRecord] = "[msg]";
    lines[firstRecord + 7] += ";";
    // The key and its value line go together, otherwise the value would stay behind as a stray
    // line.
    lines.remove(lines.indexOf("[FIRMWARE]"), 2);
    // Appended at the end, this value comes after the installed one and is therefore the one that
    // counts.
    lines << "[AttesaPipe_usec]" << "2500000";
    QTemporaryDir dir;
    QFile out(dir.filePath("SetCom.ini"));
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(lines.join("\r\n").toLatin1());
    out.close();

    const ModMain::ProblemaFile problem = ModBlck::CaricaSetCom(out.fileName());
    // A ProblemaFile converts to true when there is a fault; its description is printed if the
    // check fails.
    EXPECT_FALSE(problem) << ModMain::DescriviProblema(problem).toStdString();
    // The count includes the empty variable that the added ';' creates.
    EXPECT_EQ(ModBlck::Blocchi[0].Val.size(), 7u);
    EXPECT_EQ(ModBlck::AttesaPipe_usec, 2500000);
    ASSERT_EQ(ModBlck::ParametriLinea.size(), 1u);
    EXPECT_TRUE(ModBlck::ParametriLinea[0].empty());
}

// ---- Reading one block

class BlockRead : public fake::LinkTest {};

TEST_F(BlockRead, SuccessStoresTheReplyAndDecodes) {
    // The reply has 75 data bytes, three chosen and 72 zeros. The first three variables decode to
    // 4, 6 and 20, the last from 0x14.
    const ByteString data = bytes("04 06 14") + ByteString(72, '\0');
    link->setBlockData(BloccoConfigurazione, data);
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoConfigurazione), EsitoOk);
    const Blocco& b3 = ModBlck::Blocchi[3];
    EXPECT_EQ(b3.Val[0], 4);
    EXPECT_EQ(b3.Val[1], 6);
    EXPECT_EQ(b3.Val[2], 20);
    // Risposta keeps the whole reply frame, not just its data bytes.
    EXPECT_EQ(b3.Risposta, fake::unitReply(0x0E, data));
    // The trace must match exactly, so a successful read sends one request and no retry.
    EXPECT_EQ(link->trace(), std::vector<std::string>{fake::frameText(0x0E)});
}

// A failed read must change neither the decoded values nor the stored reply. The result code tells
// the causes apart only in part: a short reply and a unit that does not answer both give
// EsitoDatiCorti.
TEST_F(BlockRead, FailuresLeaveTheBlockAsItWas) {
    struct Case {
        const char* what;
        std::function<void(fake::FakeLink&)> arrange;
        int32_t result;
    };
    const std::vector<Case> cases = {
        {"a reply shorter than the variable list",
         [](fake::FakeLink& l) { l.failUnitCommand(0x0E, fake::Fault::ShortFrame); }, EsitoDatiCorti},
        {"the unit does not answer", [](fake::FakeLink& l) { l.failUnitCommand(0x0E, fake::Fault::StatusZero); },
         EsitoDatiCorti},
        {"no reply, the user cancels", [](fake::FakeLink& l) { l.failUnitCommand(0x0E, fake::Fault::NoReply); },
         EsitoTimeout},
        {"a bad reply frame", [](fake::FakeLink& l) { l.failUnitCommand(0x0E, fake::Fault::BadLength); },
         EsitoTramaErrata},
    };
    link->setBlockData(BloccoConfigurazione, bytes("04 06") + ByteString(73, '\0'));
    ASSERT_EQ(ModBlck::LeggiBlocco(BloccoConfigurazione), EsitoOk);
    // This copy of a good read is the baseline for every case below.
    const Blocco before = ModBlck::Blocchi[3];
    // The unit now offers different data, so even a partly stored reply would differ from the
    // baseline. With unchanged data, a wrong store could go unnoticed.
    link->setBlockData(BloccoConfigurazione, bytes("08 08") + ByteString(73, '\x01'));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fault is set up anew in each pass, right before the read it is meant for.
        c.arrange(*link);
        EXPECT_EQ(ModBlck::LeggiBlocco(BloccoConfigurazione), c.result);
        EXPECT_EQ(ModBlck::Blocchi[3].Val, before.Val);
        EXPECT_EQ(ModBlck::Blocchi[3].Risposta, before.Risposta);
    }
}

TEST_F(BlockRead, NothingToSendIsRefusedWithoutTraffic) {
    // The installed table has 12 blocks, so 12 is the first index past its end.
    EXPECT_EQ(ModBlck::LeggiBlocco(12), EsitoTramaErrata);
    EXPECT_EQ(ModBlck::LeggiBlocco(-1), EsitoTramaErrata);
    // Block 4 is within range, so here it is the missing request alone that causes the refusal.
    ModBlck::Blocchi[4].Richiesta = "";
    EXPECT_EQ(ModBlck::LeggiBlocco(4), EsitoTramaErrata);
    // The result code alone would not show whether a frame went out first; the empty request list
    // does.
    EXPECT_TRUE(link->requests().empty());
}

}  // namespace
