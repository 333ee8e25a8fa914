// What the Game answers without being built: the save folder's listings, the
// executable's name, and network events while there is no Game.

#include "KivoTestSupport.h"

#include "Kivo_KivPlayer.h"
#include "Kivo_NetMessage.h"
#include "PAL_NativePath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

// Converts the listings to std::string so EXPECT_EQ can compare whole vectors and print them on
// failure.
std::vector<std::string> Strings(const std::vector<Core::String>& names) {
    std::vector<std::string> out;
    for (const auto& n : names) out.push_back(n.ToStdString());
    return out;
}

TEST(GameFilesTest, SavedGamesAndReplaysOfTheSaveFolder) {
    KivoTest::GameFolder folder;
    const fs::path saves = folder.folder.Root() / "Saves";
    // A directory whose name has the replay suffix; it is absent from both expected listings, so
    // only files are listed.
    fs::create_directories(saves / "Sub_REPLAYDATA");
    // Each file holds its own name. The suffix match ignores case, names starting with '.' are
    // left out, and "replaydata" without its underscore still counts as a saved game.
    for (const char* name : {"slot1", "slot1_GAMESAVED", "Level1_replayData", "level2_REPLAYDATA", "Notes",
                             ".hidden", ".trace_REPLAYDATA", "x_gamesaved", "_REPLAYDATA", "replaydata"})
        std::ofstream(saves / name) << name;
    PAL::ClearNativePathCache();
    // Listing order ignores case.
    EXPECT_EQ(Strings(Kivo::Game::GetSavedGames()), (std::vector<std::string>{"Notes", "replaydata", "slot1"}));
    // "_REPLAYDATA" has nothing before its suffix, so it lists as the empty name.
    EXPECT_EQ(Strings(Kivo::Game::GetReplayFiles()), (std::vector<std::string>{"", "Level1", "level2"}));

    // With no Saves folder at all, both listings come back empty rather than failing.
    fs::remove_all(saves);
    PAL::ClearNativePathCache();
    EXPECT_TRUE(Kivo::Game::GetSavedGames().empty());
    EXPECT_TRUE(Kivo::Game::GetReplayFiles().empty());
}

TEST(GameFilesTest, ExecutableNameWithoutItsExtension) {
    const struct {
        const char* name;
        const char* stripped;
    } rows[] = {
        {"Cogsley.exe", "Cogsley"}, {"Cogsley", "Cogsley"}, {"Cogsley.EXE", "Cogsley.EXE"},
        {".exe", ""},               {"a.exe.exe", "a.exe"}, {"exe", "exe"},
        {"", ""},
    };
    // Only a lower-case ".exe" at the very end is removed, and only once: "a.exe.exe" keeps one,
    // ".exe" becomes empty.
    for (const auto& row : rows) EXPECT_EQ(Kivo::Game::RemoveExeExtension(row.name), row.stripped) << row.name;
    EXPECT_EQ(Kivo::Game::GetExecutableNameNoExtension(), "test_kivo_game");
    EXPECT_EQ(Kivo::Game::GetExecutableName(), "test_kivo_game");
}

// With no Game instance, both a player message and a session message are refused.
TEST(GameFilesTest, WithoutAGameNetworkEventsAreRefused) {
    ASSERT_EQ(Kivo::Game::GetGame(), nullptr);
    Kivo::KivPlayer player(3);
    Kivo::NetPlayerMessage join(Kivo::NetMessage::kJoinRequest, &player);
    Kivo::NetSessionMessage started(Kivo::NetMessage::kSessionStarted, {});
    EXPECT_FALSE(Kivo::Game::DispatchNetworkEvent(&join));
    EXPECT_FALSE(Kivo::Game::DispatchNetworkEvent(&started));
}

}  // namespace
