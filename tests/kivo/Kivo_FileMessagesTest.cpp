// Messages that name a file name it as it is found on disk: the engine's
// backslash-joined resource and save paths reach stderr with '/' separators.

#include "KivoPhysicsTestSupport.h"
#include "KivoTestSupport.h"

#include "Audio_SoundBuffer.h"
#include "Engine_BitmapFont.h"
#include "Renderer_Surface.h"
#include "Script_LuaScript.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace KivoTest;
using Bytes = std::vector<std::uint8_t>;

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

TEST(FileMessagesTest, FilesAreNamedByTheirNativePath) {
    RunningGame g;
    const std::string root = g.folder.folder.Str();
    // The path the engine forms for a file below the game folder.
    const auto engine = [&root](std::string relative) {
        std::replace(relative.begin(), relative.end(), '/', '\\');
        return root + "\\" + relative;
    };
    const float dt = 1.0f / 60.0f;

    // The start state of the replay rows.
    g.game.ReplayRecordingStart("base");
    g.game.Step(dt);
    g.game.ReplayRecordingStop();
    g.game.Step(dt);
    ASSERT_TRUE(std::filesystem::exists(g.folder.folder.Root() / "Saves" / "base_gameSaved"));

    const struct {
        const char* what;
        const char* file;  // relative to the game folder, '/'-separated
        const char* contents;  // null: no file written
        std::function<void(const std::string& enginePath)> load;
        const char* shown;  // what the message holds after the game folder
    } rows[] = {
        {"picture", "Resources/Animations/BROKEN.png", "not an image",
         [](const std::string& path) { Renderer::Surface surface(path); },
         "/Resources/Animations/BROKEN.png: "},
        {"sound", "Resources/Sounds/hum.wav", "not a sound",
         [](const std::string& path) { Audio::SoundBuffer().DecodeAll(Core::String(path.c_str())); },
         "/Resources/Sounds/hum.wav: "},
        {"font atlas", "Resources/Fonts/Gone/Gone", nullptr,
         [](const std::string& path) { Engine::BitmapFont font(path); }, "/Resources/Fonts/Gone/Gone.png'"},
        {"font metrics", "Resources/Fonts/Bad/Bad.fbf", "\x01",
         [](const std::string& path) { Engine::BitmapFont font(path.substr(0, path.size() - 4)); },
         "/Resources/Fonts/Bad/Bad.fbf'"},
        {"static collision file", "Resources/Layers Collisions/bad.txt", "Segments one\n",
         [&g](const std::string& path) { g.Layer().ReadInformation_StaticCollision(Core::String(path.c_str())); },
         "/Resources/Layers Collisions/bad.txt: "},
        {"missing static collision file", "Resources/Layers Collisions/gone.txt", nullptr,
         [&g](const std::string& path) { g.Layer().ReadInformation_StaticCollision(Core::String(path.c_str())); },
         "/Resources/Layers Collisions/gone.txt: "},
        {"script", "Resources/Scripts/broken.lua", "function (",
         [](const std::string& path) { CreateLuaScript()->RunReported(path.c_str()); },
         "/Scripts/broken.lua:1:"},  // the interpreter keeps the end of a long name
        {"saved game", "Saves/tiny", "ab",
         [&g, dt](const std::string&) {
             g.game.LoadGame("tiny");
             g.game.Step(dt);
         },
         "/Saves/tiny is not a saved game"},
        {"replay data", "Saves/cut_replayData", "\xff\xff\xff\xff",
         [&g, dt](const std::string&) {
             std::filesystem::copy_file(g.folder.folder.Root() / "Saves" / "base_gameSaved",
                                        g.folder.folder.Root() / "Saves" / "cut_gameSaved");
             g.game.ReplayStart("cut");
             g.game.Step(dt);
         },
         "/Saves/cut_replayData is damaged"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::filesystem::path file = g.folder.folder.Root() / row.file;
        if (row.contents) {
            std::filesystem::create_directories(file.parent_path());
            TestSupport::WriteBytes(file.string(), Text(row.contents));
        }
        testing::internal::CaptureStderr();
        row.load(engine(row.file));
        const std::string said = testing::internal::GetCapturedStderr();
        const std::string shown = row.shown;
        // The script's chunk name may lose the start of the folder.
        const std::string expected = shown.rfind("/Scripts/", 0) == 0 ? shown : root + shown;
        EXPECT_NE(said.find(expected), std::string::npos) << said;
        EXPECT_EQ(said.find('\\'), std::string::npos) << said;
    }
}

}  // namespace
