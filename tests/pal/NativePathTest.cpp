#include "PAL_NativePath.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

namespace fs = std::filesystem;

class NativePathTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(root_.empty());
        fs::create_directories(root_ / "Resources" / "Fonts");
        fs::create_directories(root_ / "Resources" / "Layers Collisions");
        std::ofstream(root_ / "Resources" / "Fonts" / "arial.fbf") << "x";
        std::ofstream(root_ / "Resources" / "Layers Collisions" / "level8_layer3.txt") << "x";
        // Two names that differ only in case: neither may be guessed.
        std::ofstream(root_ / "Resources" / "Twin.png") << "a";
        std::ofstream(root_ / "Resources" / "twin.PNG") << "b";
        PAL::ClearNativePathCache();
    }
    TestSupport::TempFolder folder_{"native_path"};
    const fs::path root_ = folder_.Root();
};

TEST_F(NativePathTest, ConvertsAndResolvesCase) {
    const std::string r = root_.string();
    struct Case {
        std::string engine;
        std::string native;
    };
    const Case cases[] = {
        {r + "\\Resources\\Fonts\\arial.fbf", r + "/Resources/Fonts/arial.fbf"},
        {r + "\\\\Resources\\Fonts\\\\arial.fbf", r + "/Resources/Fonts/arial.fbf"},
        {r + "\\RESOURCES\\fonts\\ARIAL.FBF", r + "/Resources/Fonts/arial.fbf"},
        {r + "\\Resources\\layers collisions\\LEVEL8_layer3.txt",
         r + "/Resources/Layers Collisions/level8_layer3.txt"},
        {r + "/Resources\\Fonts/arial.fbf", r + "/Resources/Fonts/arial.fbf"},
        // Missing files keep their name inside the folder found ignoring case
        // (a new save); a missing folder keeps the converted path, so that
        // opening fails normally.
        {r + "\\Resources\\Fonts\\missing.fbf", r + "/Resources/Fonts/missing.fbf"},
        {r + "\\RESOURCES\\FONTS\\New Save.sav", r + "/Resources/Fonts/New Save.sav"},
        {r + "\\resources\\nowhere\\x.png", r + "/resources/nowhere/x.png"},
        // Exact names win; an ambiguous case-insensitive match is not used.
        {r + "\\Resources\\Twin.png", r + "/Resources/Twin.png"},
        {r + "\\Resources\\TWIN.png", r + "/Resources/TWIN.png"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(PAL::NativePath(c.engine), c.native) << c.engine;
    EXPECT_EQ(PAL::NativePath(static_cast<const char*>(nullptr)), "");
}

// Files made after a folder was listed (saves, replays) are found: a lookup
// that misses in the cached listing reads the folder again.
TEST_F(NativePathTest, FilesMadeLaterAreFound) {
    const std::string r = root_.string();
    EXPECT_EQ(PAL::NativePath(r + "\\RESOURCES\\FONTS\\ARIAL.FBF"), r + "/Resources/Fonts/arial.fbf");
    EXPECT_EQ(PAL::NativePath(r + "\\resources\\fonts\\slot1.SAV"), r + "/Resources/Fonts/slot1.SAV");
    std::ofstream(root_ / "Resources" / "Fonts" / "Slot1.sav") << "x";
    EXPECT_EQ(PAL::NativePath(r + "\\resources\\fonts\\slot1.SAV"), r + "/Resources/Fonts/Slot1.sav");
    fs::create_directories(root_ / "Replays");
    EXPECT_EQ(PAL::NativePath(r + "\\REPLAYS\\a.rep"), r + "/Replays/a.rep");
}

}  // namespace
