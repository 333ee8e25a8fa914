// The level flow (LevelSM): the whole course from the intro through every
// level and the story room to the ending and back to level 1, with the levels
// the factory built; the entries' tables; the level select; and the save
// record of the game's three machines.

#include "GameFlowFixture.h"

#include "Core_MemoryFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace {

using GameFlowTest::FlowGame;
using GameFlowTest::StateOf;

constexpr float kFrame = GameTest::kFrameDt;

std::string LevelState(FlowGame& g) { return StateOf(*g.Game().LevelSM); }

// The intro, level 1, then for every level the fade to black, the story room
// faded in, left, faded out with the next chapter's title, and the next level
// faded in; level 9 leads to the ending, whose texts hold 5 s, and back to
// level 1.
TEST(LevelFlow, FullCourseWithTheLevelsBuilt) {
    FlowGame g;
    MyGame& game = g.Game();
    ASSERT_TRUE(game.LevelSM && game.restartSM && game.optionMenuSM);
    EXPECT_EQ(LevelState(g), "INTRO");
    EXPECT_EQ(StateOf(*game.restartSM), "standby");
    EXPECT_EQ(StateOf(*game.optionMenuSM), "IDLE");

    // The first update enters the intro once more.
    g.Step(2);
    EXPECT_EQ(game.levelNumber, 0);
    EXPECT_EQ(g.built, (std::vector<std::uint32_t>{0, 0}));

    // The intro ends.
    game.levelNumber = 1;
    g.Step(2);
    EXPECT_EQ(LevelState(g), "LEVEL1");
    EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);
    EXPECT_LT(game.GetMasterVolume(), 0.05f) << "level 1 starts silent";
    EXPECT_FALSE(game.inPlayableLevel);

    for (int level = 2; level <= 9; ++level) {
        SCOPED_TRACE(level);
        // The player leaves through the exit: fade to black over the level.
        g.Sprite("blackLoad")->SetOpacity(0.0f);
        game.levelNumber = level;
        g.Step();
        EXPECT_EQ(LevelState(g), "LEVEL_FADE_OUT");
        EXPECT_TRUE(game.fading);
        EXPECT_TRUE(g.Sprite("blackLoad")->GetVisible());
        const int toBlack = g.StepUntil([&] { return LevelState(g) == "STORY_ROOM"; });
        EXPECT_GE(toBlack, 99);
        EXPECT_LE(toBlack, 102);
        EXPECT_FALSE(game.fading);
        g.Step();
        EXPECT_EQ(game.GetCurrentLevelIndex(), kStoryRoomLevelIndex);

        // The story room fades in from black, then waits for the player.
        const int fadeIn = g.StepUntil([&] { return LevelState(g) == "STORY_ROOM_IDLE"; });
        EXPECT_GE(fadeIn, 97);
        EXPECT_LE(fadeIn, 103);
        g.Step(30);
        EXPECT_EQ(LevelState(g), "STORY_ROOM_IDLE");
        game.storyExitReached = true;
        game.leavingLevel = true;
        g.Step();
        EXPECT_EQ(LevelState(g), "Story_room_fade_out");
        EXPECT_FALSE(game.storyExitReached);
        EXPECT_EQ(g.Text("chapterText")->GetText().ToStdString(), MyGame::ChapterText(level));
        EXPECT_TRUE(g.StepUntil([&] { return LevelState(g) == "LEVEL" + std::to_string(level); }) < 110);
        EXPECT_FALSE(game.fading);
        EXPECT_FALSE(game.leavingLevel);
        EXPECT_TRUE(game.inPlayableLevel);
        EXPECT_EQ(game.levelNumber, level);
        g.Step();
        EXPECT_EQ(game.GetCurrentLevelIndex(), static_cast<std::uint32_t>(level));
        // The new level fades in from black (while no menu is open).
        const float before = g.Sprite("blackLoad")->GetOpacity();
        g.Step(10);
        EXPECT_NEAR(g.Sprite("blackLoad")->GetOpacity(), before - 0.10f, 0.011f);
        game.menuOpen = true;
        game.FadeInLevel(kFrame);
        EXPECT_NEAR(g.Sprite("blackLoad")->GetOpacity(), before - 0.10f, 0.011f) << "held behind the menu";
        game.menuOpen = false;
    }

    // The last level's script raises the number past 9: black, then the
    // texts, held 5 s once "last" is shown, faded out, and back to level 1.
    game.levelNumber = 10;
    g.Step();
    EXPECT_EQ(LevelState(g), "LEVEL_9_FADE_OUT");
    EXPECT_TRUE(game.fading);
    EXPECT_TRUE(g.Text("last")->GetVisible());
    g.StepUntil([&] { return g.Text("last")->GetOpacity() >= 1.0f; });
    EXPECT_GE(g.Sprite("blackLoad")->GetOpacity(), 1.0f);
    EXPECT_GE(g.Sprite("copyright")->GetOpacity(), 1.0f);
    const int held = g.StepUntil([&] { return LevelState(g) == "last_fade_out"; });
    EXPECT_GE(held, 299);
    EXPECT_LE(held, 301);
    const int gone = g.StepUntil([&] { return LevelState(g) != "last_fade_out"; });
    EXPECT_GE(gone, 99);
    EXPECT_LE(gone, 103);
    EXPECT_EQ(LevelState(g), "WENEEDTOGOBACK");
    g.Step();
    EXPECT_EQ(LevelState(g), "LEVEL1");
    g.Step();
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_EQ(game.GetCurrentLevelIndex(), 1u);

    const std::vector<std::uint32_t> course = {0, 0, 1,  10, 2, 10, 3, 10, 4, 10, 5,
                                               10, 6, 10, 7, 10, 8, 10, 9, 1, 1};
    EXPECT_EQ(g.built, course);
}

// Every level's entry through the level select: the grid, the tiles' wiring,
// the flags; the chapter titles and level 4's restart hint; the select's
// order among several keys; and a number that skips one never leaves its
// level.
TEST(LevelFlow, EntriesChaptersAndTheLevelSelect) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);

    struct Entry {
        int level;
        int columns, rows;
        std::vector<std::pair<int, std::vector<std::string>>> wiring;  // tile, names from slot 0
    };
    const Entry entries[] = {
        {2, 3, 1, {{1, {"device01"}}}},
        {3, 2, 2, {{1, {"device01"}}, {2, {"device02"}}, {7, {"exit"}}}},
        // Levels 4 and 5 write their own wiring when they start.
        {4, 3, 2,
         {{1, {"device01"}}, {2, {"exit", "box01"}}, {3, {"device02"}}, {6, {"device03"}},
          {8, {"ladder02", "ladder03"}}}},
        {5, 3, 3, {{2, {"box01"}}}},
        {6, 3, 4,
         {{7, {"exit"}},
          {8, {"device01", "device02", "ladder06", "ladder07"}},
          {12, {"ladder01", "ladder03", "ladder04"}},
          {13, {"device03", "ladder05"}},
          {17, {"device04"}}}},
        // Levels 7 and 8 wire their tiles in their own start, after the
        // entry's clearing.
        {7, 3, 3,
         {{2, {"energysource01", "energypath01"}},
          {6, {"device01"}},
          {7, {"sentry01", "device02"}},
          {8, {"exit", "energypath04", "energypath24"}},
          {12, {"energysource02", "energypath21"}}}},
        {8, 3, 3,
         {{1, {"ladder01"}}, {2, {"exit"}}, {3, {"device01"}}, {6, {"ladder02"}}, {8, {"device03"}},
          {11, {"ladder03", " ", "device04"}}}},
        {9, 2, 2, {}},
    };
    for (const Entry& entry : entries) {
        SCOPED_TRACE(entry.level);
        // Leftovers of the level before: the entry clears every table.
        (*game.TileObjectNames(16))[9] = "stale";
        (*game.MachineTargetNames(3))[0] = "stale";
        game.disabledTileNames[4] = "stale";
        game.leavingLevel = true;
        game.inPlayableLevel = false;
        g.Cheat(entry.level);
        EXPECT_EQ(LevelState(g), "LEVEL" + std::to_string(entry.level));
        EXPECT_EQ(game.GetCurrentLevelIndex(), static_cast<std::uint32_t>(entry.level));
        EXPECT_EQ(g.built.back(), static_cast<std::uint32_t>(entry.level));
        EXPECT_EQ(game.levelNumber, entry.level);
        EXPECT_EQ(game.gridColumns, entry.columns);
        EXPECT_EQ(game.gridRows, entry.rows);
        EXPECT_TRUE(game.inPlayableLevel);
        EXPECT_FALSE(game.leavingLevel);
        for (int tile = 1; tile <= MyGame::kTileCount; ++tile) {
            std::vector<std::string> expected(10, " ");
            for (const auto& [wiredTile, names] : entry.wiring)
                if (wiredTile == tile) std::copy(names.begin(), names.end(), expected.begin());
            const MyGame::NameRow& row = *game.TileObjectNames(tile);
            EXPECT_EQ(std::vector<std::string>(row.begin(), row.end()), expected) << "tile " << tile;
        }
        EXPECT_EQ((*game.MachineTargetNames(3))[0], " ");
        EXPECT_EQ(game.disabledTileNames[4], " ");
    }

    // Level 1 leaves the tables, the grid and the playable flag alone.
    (*game.TileObjectNames(4))[2] = "kept";
    g.Cheat(1);
    EXPECT_EQ(LevelState(g), "LEVEL1");
    EXPECT_EQ(game.levelNumber, 1);
    EXPECT_EQ((*game.TileObjectNames(4))[2], "kept");
    EXPECT_EQ(game.gridColumns, 2);
    EXPECT_TRUE(game.inPlayableLevel);

    // Several number-pad keys in one frame: the first of 1, 2, 3, 4, 6, 7, 5,
    // 8, 9 wins.
    const struct {
        std::vector<int> keys;
        const char* state;
    } selects[] = {
        {{5, 6, 7}, "LEVEL6"}, {{5, 7}, "LEVEL7"},  {{5, 8, 9}, "LEVEL5"},           {{9, 8}, "LEVEL8"},
        {{4, 6}, "LEVEL4"},    {{3, 5}, "LEVEL3"},  {{1, 2, 3, 4, 5, 6, 7, 8, 9}, "LEVEL1"}, {{2, 9}, "LEVEL2"},
    };
    for (const auto& select : selects) {
        SCOPED_TRACE(select.state);
        g.Step();  // (past the switch the last select asked for)
        g.Press(GameTest::kKeyF11);
        g.Step(2);
        EXPECT_EQ(LevelState(g), "Cheat");
        for (int key : select.keys) g.Press(GameTest::kKeyNumpad1 + key - 1);
        g.Step();
        EXPECT_EQ(LevelState(g), select.state);
    }

    // In level 3 only the exact next number leads on.
    g.Cheat(3);
    game.levelNumber = 5;
    g.Step(200);
    EXPECT_EQ(LevelState(g), "LEVEL3");
    game.levelNumber = 4;
    g.Step();
    EXPECT_EQ(LevelState(g), "LEVEL_FADE_OUT");

    // The chapter titles the story room's fade-out prepares, by number; any
    // other number leaves the text as it was.
    g.Cheat(2);
    game.levelNumber = 3;
    g.StepUntil([&] { return LevelState(g) == "STORY_ROOM"; });
    g.Step();
    ASSERT_EQ(game.GetCurrentLevelIndex(), kStoryRoomLevelIndex);
    const struct {
        int number;
        const char* text;
    } chapters[] = {
        {2, "\"Denial\""},    {3, "\"Pain\""},        {4, "\"Guilt\""},       {5, "\"Anger\""},
        {6, "\"The Upward Turn\""}, {7, "\"Hope\""},  {8, "\"Loneliness\""},  {9, "\"Reflection\""},
        {10, "\"Bargaining\""}, {11, "\"Acceptance\""}, {12, "\"Full Circle\""}, {1, "unchanged"},
        {13, "unchanged"},    {0, "unchanged"},       {-4, "unchanged"},
    };
    Kivo::Text* chapter = g.Text("chapterText");
    ASSERT_NE(chapter, nullptr);
    for (const auto& row : chapters) {
        SCOPED_TRACE(row.number);
        chapter->SetText(Core::String("unchanged"));
        chapter->SetVisible(true);
        game.levelNumber = row.number;
        game.StartStoryRoomFadeOut(0.0f);
        EXPECT_EQ(chapter->GetText().ToStdString(), row.text);
        EXPECT_FALSE(chapter->GetVisible());
        EXPECT_FLOAT_EQ(chapter->GetPositionX(), -350.0f);
        EXPECT_FLOAT_EQ(chapter->GetPositionY(), 100.0f);
        EXPECT_FLOAT_EQ(chapter->GetZOrder(), 1.1f);
    }
    // Before level 4 the fade-out also brings up the restart hint.
    Kivo::Text* hint = g.Text("restartText");
    ASSERT_NE(hint, nullptr);
    for (int number : {3, 4}) {
        hint->SetOpacity(0.0f);
        hint->SetVisible(false);
        game.levelNumber = number;
        game.UpdateStoryRoomFadeOut(0.0f);
        EXPECT_EQ(hint->GetVisible(), number == 4) << number;
        EXPECT_FLOAT_EQ(hint->GetOpacity(), number == 4 ? 0.01f : 0.0f) << number;
    }
}

// The three machines' part of the save record: a load gives back their
// states and timers (and none of the game's fields); a damaged record of any
// of them leaves all three as they were.
TEST(LevelFlow, MachinesSaveAndLoadWholeOrNotAtAll) {
    FlowGame g;
    MyGame& game = g.Game();
    g.Step(2);
    // Mid-course: the level fading to black, a restart in its black hold,
    // the menu on its volume line.
    g.Cheat(5);
    g.Press(GameTest::kKeyEscape);
    g.StepUntil([&] { return StateOf(*game.optionMenuSM) == "VOLUME"; });
    g.Step(3);
    g.Sprite("blackLoad")->SetOpacity(0.0f);
    game.levelNumber = 6;
    g.Step(7);
    ASSERT_EQ(LevelState(g), "LEVEL_FADE_OUT");
    game.restartSM->ChangeState("wait_here");
    game.restartState = 1;
    game.menuOpen = false;  // (lets the restart machine run)
    g.Step(3);
    game.menuOpen = true;
    ASSERT_EQ(StateOf(*game.restartSM), "wait_here");

    const auto saveMachines = [&game] {
        Core::MemoryFile file;
        game.SaveMachines(file);
        return std::vector<unsigned char>(file.GetData(), file.GetData() + file.GetSize());
    };
    const std::vector<unsigned char> saved = saveMachines();
    const float levelTime = game.LevelSM->GetTimeInState();
    const float restartTime = game.restartSM->GetTimeInState();
    EXPECT_GT(levelTime, 0.1f);
    EXPECT_GT(restartTime, 0.03f);

    // Move on: other states, other times, other fields.
    game.LevelSM->ChangeState("LEVEL2");
    game.restartSM->ChangeState("standby");
    game.optionMenuSM->ChangeState("ESCAPE");
    g.Step(4);
    ASSERT_NE(saveMachines(), saved);
    game.levelNumber = 8;
    game.volumeStep = 1;
    game.restartState = 0;
    {
        Core::MemoryFile file(saved);
        EXPECT_TRUE(game.LoadMachines(file));
        EXPECT_FALSE(file.HasFailed());
    }
    EXPECT_EQ(LevelState(g), "LEVEL_FADE_OUT");
    EXPECT_EQ(StateOf(*game.restartSM), "wait_here");
    EXPECT_EQ(StateOf(*game.optionMenuSM), "VOLUME");
    EXPECT_FLOAT_EQ(game.LevelSM->GetTimeInState(), levelTime);
    EXPECT_FLOAT_EQ(game.restartSM->GetTimeInState(), restartTime);
    EXPECT_EQ(saveMachines(), saved);
    EXPECT_EQ(game.levelNumber, 8);
    EXPECT_EQ(game.volumeStep, 1);
    EXPECT_EQ(game.restartState, 0);

    // The three records' extents.
    std::size_t sizes[3];
    {
        Core::MemoryFile file;
        game.LevelSM->Save(file);
        sizes[0] = file.GetSize();
        game.restartSM->Save(file);
        sizes[1] = file.GetSize();
        game.optionMenuSM->Save(file);
        sizes[2] = file.GetSize();
    }
    ASSERT_EQ(sizes[2], saved.size());
    const auto findName = [&saved](const char* name, std::size_t from) {
        const auto at = std::search(saved.begin() + static_cast<std::ptrdiff_t>(from), saved.end(), name,
                                    name + std::strlen(name));
        return static_cast<std::size_t>(at - saved.begin());
    };
    game.LevelSM->ChangeState("LEVEL2");
    game.restartSM->ChangeState("fade_in");
    game.optionMenuSM->ChangeState("MUTE");
    g.Step();
    const std::vector<unsigned char> before = saveMachines();
    const struct {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
    } damages[] = {
        {"level flow cut short", [&](auto& bytes) { bytes.resize(sizes[0] / 2); }},
        {"restart cut short", [&](auto& bytes) { bytes.resize(sizes[1] - 3); }},
        {"menu cut short", [&](auto& bytes) { bytes.resize(sizes[2] - 1); }},
        {"level flow state renamed", [&](auto& bytes) { bytes[findName("Cheat", 0)] = 'X'; }},
        {"restart state renamed", [&](auto& bytes) { bytes[findName("wait_here", sizes[0])] = 'X'; }},
        {"menu state renamed", [&](auto& bytes) { bytes[findName("DEINIT", sizes[1])] = 'X'; }},
        {"menu's current state out of range",
         [&](auto& bytes) {
             // The tail: f32 time, i32 current, i32 pending, i32 initial, u8 flag.
             const std::int32_t bad = 99;
             std::memcpy(bytes.data() + sizes[2] - 13, &bad, sizeof bad);
         }},
    };
    for (const auto& row : damages) {
        SCOPED_TRACE(row.what);
        std::vector<unsigned char> bytes = saved;
        row.damage(bytes);
        Core::MemoryFile file(bytes);
        EXPECT_FALSE(game.LoadMachines(file));
        EXPECT_TRUE(file.HasFailed());
        EXPECT_EQ(saveMachines(), before);
    }

    // The whole game through the save folder: the machines come back
    // mid-course (the menu open, a restart in its black hold) from the file,
    // without a rebuild. GAME_SAVE_WRITE_SEEDS=<folder> also keeps the file
    // there as a seed of the game-save fuzz harness.
    g.Step(2);  // (past the level switch the last change asked for)
    {
        Core::MemoryFile file(saved);
        ASSERT_TRUE(game.LoadMachines(file));
    }
    game.menuOpen = true;
    g.Sprite("blackLoad")->SetOpacity(0.0f);  // (the level fade goes on after the load)
    game.SaveGame("midcourse");
    g.Step();
    const std::filesystem::path savePath = g.H().Folder() / "Saves" / "midcourse";
    ASSERT_TRUE(std::filesystem::exists(savePath));
    if (const char* seeds = std::getenv("GAME_SAVE_WRITE_SEEDS"))
        std::filesystem::copy_file(savePath, std::filesystem::path(seeds) / "mygame-menu-restart.bin",
                                   std::filesystem::copy_options::overwrite_existing);
    game.LevelSM->ChangeState("LEVEL9");
    game.restartSM->ChangeState("standby");
    game.optionMenuSM->ChangeState("DEINIT");
    g.Step(3);
    const int builds = g.H().Factory().builds;
    game.LoadGame("midcourse");
    g.Step();
    EXPECT_EQ(g.H().Factory().builds, builds) << "loaded from the file, not rebuilt";
    EXPECT_EQ(LevelState(g), "LEVEL_FADE_OUT");
    EXPECT_EQ(StateOf(*game.restartSM), "wait_here");
    EXPECT_EQ(StateOf(*game.optionMenuSM), "VOLUME");
}

}  // namespace
