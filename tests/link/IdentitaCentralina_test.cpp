// A unit's identity: read from the unit, kept in a record file and read back, and told apart from
// another unit's only where both can say who they are.
#include "link/IdentitaCentralina.h"
#include "link/LinkSteps.h"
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

// The link's gate between a write and a unit it was not started on. A write of block 3 (read it, write it) for the
// unit 4660 of batch 300, while the cable holds that unit, another car's, or one with blank production data. The
// cable is asked who it is right before the write frame where the program cannot know that it still holds the
// write's unit: a write offered by a question, or one whose read the installer retried after the link's time-out box
// (the unit may have been swapped while the box was up). Another unit, or one that cannot say, gets nothing; a write
// with no doubt about the unit asks nothing.
TEST_F(Identity, TheGateAsksTheCableBeforeAWriteNotStartedOnItsUnit) {
    unitProduction(4660, 300, 17, 9);
    const IdentitaCentralina sua{ByteString(), Produzione{4660, 300, 17, 9}};
    constexpr uint8_t EcuLeggiIdentificazione = 0x21;
    enum class Dubbio { Nessuno, Offerta, Riprova };
    const struct {
        const char* what;
        Dubbio dubbio;
        std::array<int, 4> cavo;   // the production data of the unit on the cable as the write goes on
        bool scritta;
    } cases[] = {
        {"offered, the same unit", Dubbio::Offerta, {4660, 300, 17, 9}, true},
        {"offered, another unit", Dubbio::Offerta, {77, 5, 12, 10}, false},
        {"offered, blank production data", Dubbio::Offerta, {0, 0, 0, 0}, false},
        {"retried, the same unit", Dubbio::Riprova, {4660, 300, 17, 9}, true},
        {"retried, another unit", Dubbio::Riprova, {77, 5, 12, 10}, false},
        {"no doubt", Dubbio::Nessuno, {4660, 300, 17, 9}, true},
    };
    const ByteString lettura = ModGlobFunct::ConvertiHexInStringa(ModBlck::Blocchi[BloccoConfigurazione].Richiesta);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        unitProduction(4660, 300, 17, 9);
        link->clearRecording();
        prompts->shown.clear();
        const auto cavo = [&] { unitProduction(c.cavo[0], c.cavo[1], c.cavo[2], c.cavo[3]); };
        if (c.dubbio == Dubbio::Riprova) {
            // The block's read gets no answer in time; while the box is up the cable changes, then the late answer
            // comes and the installer retries.
            link->failWhen([&](const fake::Request& r) { return r.command == LineaTrama && r.payload == lettura; },
                           fake::Fault::Late);
            prompt::setPresenter([&](const prompt::Box& b) {
                prompts->shown.push_back(b);
                cavo();
                link->releaseLate();
                return prompt::Answer::Retry;
            });
        } else {
            cavo();
        }
        bool rifiutata = false;
        int32_t esito = EsitoOk;
        {
            ModPipe::CentralinaDellaScrittura cancello(ControlloStessaCentralina(sua), c.dubbio == Dubbio::Offerta);
            Blocco blocco = ModBlck::Blocchi[BloccoConfigurazione];
            esito = ModBlck::steps::readInto(lettura, blocco);
            if (esito == EsitoOk) esito = ModBlck::steps::writeFrom(EcuScriviBlocco3, blocco);
            rifiutata = cancello.Rifiutata();
        }
        prompt::setPresenter([this](const prompt::Box& b) { return prompts->next(b); });

        size_t scritture = 0, domande = 0;
        for (const ByteString& f : link->unitFrames()) {
            scritture += f.size() > 3 && uint8_t(f[3]) == EcuScriviBlocco3;
            domande += f.size() > 3 && uint8_t(f[3]) == EcuLeggiIdentificazione;
        }
        EXPECT_EQ(scritture, c.scritta ? 1u : 0u);
        EXPECT_EQ(esito == EsitoOk, c.scritta);
        EXPECT_EQ(rifiutata, !c.scritta);
        EXPECT_EQ(domande, c.dubbio == Dubbio::Nessuno ? 0u : 1u) << "the cable asked who it is";
        EXPECT_EQ(prompts->shown.size(), c.dubbio == Dubbio::Riprova ? 1u : 0u);
    }
}

}  // namespace
