// A unit's identity: read from the unit, kept in a record file and read back, and told apart from
// another unit's only where both can say who they are.
#include "link/IdentitaCentralina.h"
#include "link/ModBlck.h"
#include "support/FakeLink.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

class Identity : public fake::LinkTest {
protected:
    // Production data as the unit's block 5 holds them (UW serial, UW batch, UB week, UB year, rest zero).
    void unitProduction(int serial, int batch, int week, int year) {
        ByteString data(12, '\0');
        data[0] = char(serial & 0xFF), data[1] = char(serial >> 8);
        data[2] = char(batch & 0xFF), data[3] = char(batch >> 8);
        data[4] = char(week), data[5] = char(year);
        link->setBlockData(BloccoProduzione, data);
    }
};

using Produzione = std::array<int32_t, 4>;

TEST_F(Identity, ReadFromTheUnitAndKeptInARecord) {
    ByteString id(38, '\0');
    id[0] = 1, id[1] = 2, id[2] = 0x22;
    link->setBlockData(BloccoFirmware, id);
    unitProduction(4660, 300, 17, 9);

    const std::optional<IdentitaCentralina> read = LeggiIdentita();
    ASSERT_TRUE(read);
    EXPECT_EQ(read->firmware, id);
    EXPECT_EQ(read->produzione, (Produzione{4660, 300, 17, 9}));
    EXPECT_EQ(read->Descrizione(), QStringLiteral("serial number 4660 of batch 300, week 17 of 2009"));

    // Back from the record's lines, as a file reader hands them over.
    QMap<QString, QString> keys;
    for (const QByteArray& line : read->RigheRecord().split('\n'))
        if (const QString l = QString::fromLatin1(line).trimmed(); l.contains(u'='))
            keys[l.section(u'=', 0, 0)] = l.section(u'=', 1);
    EXPECT_EQ(IdentitaCentralina::DaRecord(keys), *read);
}

// A unit that answers either question runs its firmware and is someone, if perhaps unknown: its production
// data unreadable (not answered, or a reply of another length) leave it unknown, never taken for a unit
// waiting in its loader. Only a unit that answers neither is no one; and only one that says both has the
// whole identity the restore of saved data needs.
TEST_F(Identity, OnlyAUnitThatAnswersNeitherQuestionIsNoOne) {
    ByteString id(38, '\0');
    id[0] = 1, id[1] = 2;
    link->setBlockData(BloccoFirmware, id);
    unitProduction(4660, 300, 17, 9);
    const ByteString production = link->blockData(BloccoProduzione);
    const struct {
        const char* what;
        std::function<void()> unit;   // how the unit answers, set before each asking
        bool someone, firmwareKnown, productionKnown;
    } cases[] = {
        {"both answered", [] {}, true, true, true},
        {"the production data not answered", [this] { link->failUnitCommand(0x2B, fake::Fault::StatusZero); }, true, true, false},
        {"the production data of another length",
         [this, production] { link->setBlockData(BloccoProduzione, production.substr(0, 5)); }, true, true, false},
        {"the identification not answered", [this] { link->failUnitCommand(0x21, fake::Fault::StatusZero); }, true, false, true},
        {"neither answered",
         [this] {
             link->failUnitCommand(0x21, fake::Fault::StatusZero);
             link->failUnitCommand(0x2B, fake::Fault::StatusZero);
         },
         false, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        link->setBlockData(BloccoProduzione, production);
        c.unit();
        const std::optional<IdentitaCentralina> asked = ChiediIdentita();
        ASSERT_EQ(asked.has_value(), c.someone);
        if (asked) {
            EXPECT_EQ(!asked->firmware.empty(), c.firmwareKnown);
            EXPECT_EQ(asked->produzione.has_value(), c.productionKnown);
        }
        c.unit();
        EXPECT_EQ(LeggiIdentita().has_value(), c.firmwareKnown && c.productionKnown);
    }
}

TEST(IdentityRecord, DamagedKeysLeaveThatPartUnknown) {
    struct Case {
        QMap<QString, QString> keys;
        bool firmwareKnown;
        bool productionKnown;
    };
    const Case cases[] = {
        {{{"Identificazione", "0102"}, {"Produzione", "1:2:3:4"}}, true, true},
        {{{"Identificazione", "01G2"}, {"Produzione", "1:2:3"}}, false, false},
        {{{"Identificazione", "010"}, {"Produzione", "1:2:x:4"}}, false, false},
        {{}, false, false},
    };
    for (const Case& c : cases) {
        const IdentitaCentralina i = IdentitaCentralina::DaRecord(c.keys);
        EXPECT_EQ(!i.firmware.empty(), c.firmwareKnown) << c.keys.value("Identificazione").toStdString();
        EXPECT_EQ(i.produzione.has_value(), c.productionKnown) << c.keys.value("Produzione").toStdString();
    }
}

// Another unit only where both can say and differ; the same unit only where both name one unit: what
// cannot be known (a unit in its loader, a record without its unit, blank data) is neither.
TEST(IdentityRecord, WhatCannotBeKnownIsNeitherTheSameUnitNorAnother) {
    const IdentitaCentralina a{{}, Produzione{1, 2, 3, 4}}, newFirmware{ByteString("x"), Produzione{1, 2, 3, 4}},
        other{{}, Produzione{1, 2, 3, 5}}, unknown{}, blank{ByteString("x"), Produzione{0, 0, 0, 0}};
    const struct {
        const char* what;
        IdentitaCentralina left, right;
        bool same, another;
    } cases[] = {
        {"a new firmware does not make another unit", a, newFirmware, true, false},
        {"other production data", a, other, false, true},
        {"a unit in its loader", a, unknown, false, false},
        {"a record that does not name its unit", unknown, a, false, false},
        {"neither known", unknown, unknown, false, false},
        {"both blank", blank, blank, false, false},
        {"blank against production data", blank, a, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.left.StessaCentralina(c.right), c.same);
        EXPECT_EQ(c.right.StessaCentralina(c.left), c.same);
        EXPECT_EQ(c.left.AltraCentralina(c.right), c.another);
        EXPECT_EQ(c.right.AltraCentralina(c.left), c.another);
    }
    EXPECT_EQ(unknown.Descrizione(), QStringLiteral("production data not known"));
    EXPECT_TRUE(blank.Descrizione().startsWith(QStringLiteral("no production data"))) << blank.Descrizione().toStdString();
}

}  // namespace
