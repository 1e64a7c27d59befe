// Which item an editing page's list shows for what the unit holds: the one whose choice writes it.
#pragma once
#include <cstdint>
#include <functional>
#include <optional>

namespace lists {

// The block element a list shows (block -1: a value of no block, such as a map-parameter byte).
struct Element {
    int block = -1;
    int index = -1;
};

// What choosing item i writes into the element the list shows, computed as the page's own handler
// computes it; nothing when that item writes nothing there (its text is not a number, say).
using Write = std::function<std::optional<int32_t>(int item)>;

// The item a list shows for the value `held`: the first, from `first`, whose choice leaves the unit
// holding exactly that value; -1 when none does. A value between two items, or below or above every
// item, thus shows no item, so a list never shows a choice the unit does not hold. The installer can
// still pick any item, and picking it writes it.
int ItemHeld(int count, int32_t held, const Write& write, Element element = {}, int first = 0);

// `value` as the unit holds it once written to `element`: encoded by the element's type in the block
// table and decoded again (a threshold of -1 comes back as 65535 from an unsigned word). Unchanged
// when the table has no such element or no known type for it.
int32_t AsHeld(Element element, int32_t value);

}  // namespace lists
