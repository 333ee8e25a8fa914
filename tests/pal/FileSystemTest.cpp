/*
 * Tests the platform layer's path splitting, executable location and file system calls. Most calls
 * here take engine-style paths with backslashes and any letter case, and must resolve them onto
 * the real native tree. The FileSystemTest fixture builds a fresh temporary tree before each test:
 * a Saves folder with a Slot B subfolder and a set of small files. It then clears the native path
 * cache, so lookups start from the newly created folders. Failing input must leave output lists
 * unchanged or make the call return false.
 */
#include "PAL_FileSystem.h"
#include "PAL_NativePath.h"
#include "PAL_Process.h"
#include "PalTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The cases trace a split at the last separator, either '/' or '\\'. "/a/b/c" gives "/a/b" and
// "c". A leading-only slash gives an empty directory. A trailing slash gives an empty name. A path
// with no separator is returned whole as both parts.
TEST(ProcessTest, SplitsModulePaths) {
    const struct {
        const char* path;
        const char* directory;
        const char* name;
    } cases[] = {
        {"/a/b/c", "/a/b", "c"},
        {"noslash", "noslash", "noslash"},
        {"/game", "", "game"},
        {"C:\\Games\\Cogsley.exe", "C:\\Games", "Cogsley.exe"},
        {"/a/b/", "/a/b", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        // Seeded with "?" so that an output left unwritten fails the check. Even empty input must
        // overwrite both outputs with "".
        std::string directory = "?", name = "?";
        PAL::SplitModulePath(c.path, &directory, &name);
        EXPECT_EQ(directory, c.directory) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }
}

TEST(ProcessTest, ExecutablePathAndTestingOverride) {
    EXPECT_STREQ(PAL::GetExecutableName(), "test_pal");
    const std::string real = PAL::GetExecutableDirectory();
    EXPECT_TRUE(fs::exists(fs::path(real) / "test_pal")) << real;

    // Passing nullptr restores the real directory, which later tests depend on.
    PAL::SetExecutableDirectoryForTesting("/tmp/fixture");
    EXPECT_STREQ(PAL::GetExecutableDirectory(), "/tmp/fixture");
    PAL::SetExecutableDirectoryForTesting(nullptr);
    EXPECT_EQ(PAL::GetExecutableDirectory(), real);
}

class FileSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path saves = tree_.Root() / "Saves";
        fs::create_directories(saves / "Slot B");
        // Names are chosen for ordering checks: "b.sav" and "B.sav" differ only in case, and "_x"
        // sits between upper and lower case letters in ASCII.
        for (const char* name : {"b.sav", "A.sav", "c", "save 2", "Save 1", "_x", "B.sav"}) {
            std::ofstream(saves / name) << name;
        }
        PAL::ClearNativePathCache();
    }
    TestSupport::TempFolder tree_{"pal_filesystem"};
};

TEST_F(FileSystemTest, ListsEverythingSortedIgnoringCase) {
    // "kept" is preloaded to prove ListDirectory appends instead of clearing the list.
    std::vector<std::string> names = {"kept"};
    // Engine form: backslashes and a differently cased folder name.
    PAL::ListDirectory((tree_.Str() + "\\SAVES").c_str(), names);
    // Order compares names ignoring case, so "_x" ('_' 0x5F) comes before "A.sav" (compared as 'a'
    // 0x61). The "." and ".." entries are included. Of the names equal ignoring case, "B.sav"
    // comes before "b.sav".
    const std::vector<std::string> expected = {"kept", ".",      "..",     "_x",     "A.sav",
                                               "B.sav", "b.sav", "c",      "Save 1", "save 2",
                                               "Slot B"};
    EXPECT_EQ(names, expected);
}

TEST_F(FileSystemTest, UnreadableOrOverlongDirectoriesLeaveTheListUnchanged) {
    const std::vector<std::string> before = {"x"};
    const std::string overlong = tree_.Str() + "/" + std::string(5000, 'd');
    // Covers a missing folder, a regular file ("c") and a 5000-character component. The message is
    // cut to 80 characters to keep failures readable.
    for (const std::string& path : {tree_.Str() + "\\Missing", tree_.Str() + "\\Saves\\c", overlong}) {
        std::vector<std::string> names = before;
        PAL::ListDirectory(path.c_str(), names);
        EXPECT_EQ(names, before) << path.substr(0, 80);
    }
    std::vector<std::string> names = before;
    PAL::ListDirectory(nullptr, names);
    EXPECT_EQ(names, before);
}

TEST_F(FileSystemTest, DirectoryAndSystemAttributes) {
    const std::string r = tree_.Str();
    const struct {
        std::string path;
        bool directory;
    } cases[] = {
        {r + "\\Saves", true},
        {r + "\\saves\\slot b", true},     // resolved ignoring case
        {r + "/Saves/Slot B/", true},
        {r + "\\Saves\\A.sav", false},     // a file
        {r + "\\Saves\\Missing", false},   // missing paths are neither
        {r + "\\Nowhere\\Deeper", false},
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PAL::IsDirectory(c.path.c_str()), c.directory) << c.path;
        // No path in this tree, including missing and empty ones, may report the system attribute.
        EXPECT_FALSE(PAL::IsSystemFile(c.path.c_str())) << c.path;
    }
    EXPECT_FALSE(PAL::IsDirectory(nullptr));
}

TEST_F(FileSystemTest, CreatesDirectoriesWithTheirMissingParents) {
    const std::string r = tree_.Str();
    const struct {
        std::string path;
        bool created;
        const char* made;  // the native folder that must exist afterwards ("" for none)
    } cases[] = {
        {r + "\\Made", true, "Made"},
        {r + "\\Saves", true, "Saves"},                       // already there
        {r + "\\saves\\SLOT B", true, "Saves/Slot B"},        // existing, found ignoring case
        {r + "\\Deep\\er\\Still", true, "Deep/er/Still"},     // missing parents too
        {r + "\\Saves\\A.sav", false, ""},                   // a file in the way
        {r + "\\Saves\\A.sav\\Below", false, ""},            // a file as a parent
        {"", false, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PAL::CreateDirectory(c.path.c_str()), c.created) << c.path;
        // An empty string in made means no native folder is checked for that case.
        if (*c.made) {
            EXPECT_TRUE(fs::is_directory(tree_.Root() / c.made)) << c.path;
        }
    }
    // Failed creations must not replace the file in their way, and case-insensitive lookup must
    // not create a second "saves" folder beside "Saves".
    EXPECT_TRUE(fs::is_regular_file(tree_.Root() / "Saves" / "A.sav"));
    EXPECT_FALSE(fs::exists(tree_.Root() / "saves"));
    EXPECT_FALSE(PAL::CreateDirectory(nullptr));
}

}  // namespace
