// The rule every editing page's list follows: it shows the item whose choice writes what the unit
// holds, compared as the unit holds a written value, and no item when none writes it.
#include "pages/ListLogic.h"
#include "link/ModBlck.h"
#include <QStringList>
#include <gtest/gtest.h>
#include <cmath>

namespace {

// What a list whose handler writes its item's number would write: nothing for a text that is not one.
lists::Write Numeri(const QStringList& voci, double fattore = 1) {
    return [voci, fattore](int i) -> std::optional<int32_t> {
        bool ok = false;
        const double v = voci[i].toDouble(&ok);
        if (!ok) return std::nullopt;
        return static_cast<int32_t>(std::nearbyint(v * fattore));
    };
}

TEST(ListLogic, TheItemShownIsTheFirstThatWritesTheValueHeld) {
    const QStringList bobine{"1", "2", "4", "6", "8"};
    const QStringList secondi{"0", "1", "x", "5", "5.0"};
    struct Caso {
        const char* nome;
        const QStringList* voci;
        double fattore;
        int32_t tenuto;
        int primo;
        int atteso;
    } casi[] = {
        {"an item's own value", &bobine, 1, 4, 0, 2},
        {"between two items", &bobine, 1, 3, 0, -1},
        {"below every item", &bobine, 1, 0, 0, -1},
        {"above every item", &bobine, 1, 10, 0, -1},
        {"an item before the first searched", &bobine, 1, 1, 1, -1},
        {"from the first searched", &bobine, 1, 2, 1, 1},
        // Past an item that is not a number (never shown), the first of two that write 5000 ms.
        {"scaled: 5 s held as 5000 ms", &secondi, 1000, 5000, 0, 3},
        {"scaled: 3 s is no item", &secondi, 1000, 3000, 0, -1},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(lists::ItemHeld(c.voci->size(), c.tenuto, Numeri(*c.voci, c.fattore), {}, c.primo), c.atteso) << c.nome;
    EXPECT_EQ(lists::ItemHeld(0, 0, Numeri({}), {}), -1);
}

TEST(ListLogic, AWrittenValueIsComparedAsTheUnitHoldsIt) {
    ModBlck::CaricaSetCom(QStringLiteral(ROOT_DIR "/bin/SetCom.ini"));
    ASSERT_GT(ModBlck::Blocchi.size(), static_cast<size_t>(BloccoConfigurazione));
    struct Caso {
        const char* nome;
        lists::Element dove;
        int32_t scritto, tenuto;
    } casi[] = {
        {"unsigned word: -1 comes back 65535", {BloccoConfigurazione, 3}, -1, 65535},
        {"unsigned word: a value it holds", {BloccoConfigurazione, 3}, 10013, 10013},
        {"signed byte: a negative temperature", {BloccoConfigurazione, 2}, -5, -5},
        {"unsigned byte: 256 wraps to 0", {BloccoConfigurazione, 0}, 256, 0},
        {"signed word: a negative offset", {BloccoConfigurazione, 22}, -640, -640},
        {"an element the block does not have", {BloccoConfigurazione, 500}, -1, -1},
        {"a block the table does not have", {40, 3}, -1, -1},
        {"no block: the value itself", {}, -1, -1},
    };
    for (const Caso& c : casi) EXPECT_EQ(lists::AsHeld(c.dove, c.scritto), c.tenuto) << c.nome;

    // A list whose "none" item writes -1 shows it for a unit that holds 65535 there.
    const QStringList giri{"0", "1500"};
    const lists::Write soglia = [](int i) -> std::optional<int32_t> { return i == 0 ? -1 : 10013; };
    EXPECT_EQ(lists::ItemHeld(giri.size(), 65535, soglia, {BloccoConfigurazione, 3}), 0);
    EXPECT_EQ(lists::ItemHeld(giri.size(), 65535, soglia, {}), -1);
}

}  // namespace
