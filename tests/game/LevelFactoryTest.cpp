// The level factory's names: exact comparison, and nothing written on a miss.

#include "Game_MyLevelFactory.h"

#include <gtest/gtest.h>

TEST(LevelFactory, LevelIndexTable) {
    Core::SmartPointer<MyLevelFactory> factory(ENGINE_NEW MyLevelFactory(GameContent::EmptyContentTables()));
    EXPECT_EQ(factory->GetLevelsCount(), 11u);
    const char* const names[] = {"Intro",  "level1", "level2", "level3", "level4",   "level5",
                                 "level6", "level7", "level8", "level9", "storyroom"};
    for (std::uint32_t i = 0; i < 11; ++i) {
        // Each lookup starts from 99 so that a hit which never writes its output fails the
        // equality check below.
        std::uint32_t index = 99;
        EXPECT_TRUE(factory->GetLevelIndex(names[i], &index)) << names[i];
        EXPECT_EQ(index, i) << names[i];
        EXPECT_STREQ(MyLevelFactory::GetLevelName(i), names[i]);
    }
    // The misses include a tenth level, changed case, the empty string, stray spaces and bare
    // prefixes, so the names must match exactly.
    for (const char* name : {"level10", "Level1", "intro", "", "storyroom ", " level2", "level", "level0"}) {
        // The 77 sentinel shows that a miss leaves the output untouched.
        std::uint32_t index = 77;
        EXPECT_FALSE(factory->GetLevelIndex(name, &index)) << '"' << name << '"';
        EXPECT_EQ(index, 77u) << '"' << name << '"';
    }
    // A name with a NUL byte inside is not "level1".
    std::uint32_t index = 77;
    // The length of 8 keeps the NUL and the trailing "x", so the comparison has to use the full
    // length.
    EXPECT_FALSE(factory->GetLevelIndex(Core::String("level1\0x", 8), &index));
    EXPECT_EQ(index, 77u);
    // Index 11 is one past the last name.
    EXPECT_EQ(MyLevelFactory::GetLevelName(11), nullptr);
}
