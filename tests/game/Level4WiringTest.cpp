// The bounded copy level 4's wiring writes its names with: a name longer than
// its slot is cut to the slot's length, a shorter one is copied whole.

#include "Game_Level4Class.h"

#include <gtest/gtest.h>

#include <string>

TEST(Level4Wiring, NamesAreCutToTheirSlots) {
    struct Row {
        std::string name;
        std::size_t limit;
        std::string want;
    };
    const std::string longName(300, 'x');
    const Row rows[] = {
        {"box01", Level4Class::kTileSlotLength, "box01"},
        {longName, Level4Class::kTileSlotLength, std::string(254, 'x')},
        {std::string(254, 'y'), Level4Class::kTileSlotLength, std::string(254, 'y')},
        {"tile07", Level4Class::kDisabledSlotLength, "tile07"},
        {"tile07_and_more", Level4Class::kDisabledSlotLength, "tile07_an"},
        {"", Level4Class::kDisabledSlotLength, ""},
    };
    for (const Row& row : rows) {
        std::string slot = "stale name";
        CopyNameBounded(slot, row.name, row.limit);
        EXPECT_EQ(slot, row.want) << row.name.size() << " into " << row.limit;
    }
}
