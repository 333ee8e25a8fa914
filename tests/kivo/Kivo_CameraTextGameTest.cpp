// Cameras and text objects in a running Game: a detaching camera leaves the
// active slot and the viewports, the audio listener follows the active
// camera, and text objects take their fonts from the application's font
// cache, save only the font's name and show their colour after Update.

#include "KivoTestSupport.h"

#include "Audio_SoundEngine.h"
#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Engine_FontCache.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Text.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>

namespace {

using namespace KivoTest;

TEST(CameraGameTest, ActiveCameraViewportsAndListener) {
    GameFolder folder;
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    Kivo::Level* level = game.GetCurrentLevel();
    Kivo::Layer* layer = level->GetLayer(0u);
    ASSERT_EQ(Kivo::Camera::GetActiveCamera(), nullptr);

    SmartPointer<Kivo::Camera> first(ENGINE_NEW Kivo::Camera());
    SmartPointer<Kivo::Camera> second(ENGINE_NEW Kivo::Camera());
    layer->AddGameObject(first.Get());
    layer->AddGameObject(second.Get());
    SmartPointer<Kivo::Viewport> views[3];
    for (int i = 0; i < 3; ++i) {
        views[i] = ENGINE_NEW Kivo::Viewport(0, 0, 160, 120);
        views[i]->SetCamera(i < 2 ? first.Get() : second.Get());
        level->AddViewport(views[i]);
    }
    first->SetPosition(10.0f, 20.0f);
    second->SetPosition(-120.0f, 35.0f);
    game.Step(0.01f);
    game.Step(0.01f);
    Audio::SoundEngine* sound = game.GetSoundEngine();
    ASSERT_NE(sound, nullptr);
    EXPECT_TRUE(first->IsActiveListener());
    EXPECT_NEAR(sound->GetListenerPosition().x, 10.0f, 1e-4f);
    EXPECT_NEAR(sound->GetListenerPosition().y, 20.0f, 1e-4f);

    // MakeActiveListener: the level puts the listener at the new camera.
    EXPECT_TRUE(second->MakeActiveListener());
    game.Step(0.01f);
    EXPECT_NEAR(sound->GetListenerPosition().x, -120.0f, 1e-4f);
    EXPECT_NEAR(sound->GetListenerPosition().y, 35.0f, 1e-4f);
    second->SetPosition(-100.0f, 35.0f);  // the listener follows it each frame
    game.Step(0.01f);
    game.Step(0.01f);
    EXPECT_NEAR(sound->GetListenerPosition().x, -100.0f, 1e-4f);

    // A particle system in front of the second camera is in its viewport,
    // one far to the side is not; an index past the last viewport is none.
    SmartPointer<Kivo::ParticleSystem> near(ENGINE_NEW Kivo::ParticleSystem("", 8, 50.0f, {0.0f, 0.0f}));
    SmartPointer<Kivo::ParticleSystem> far(ENGINE_NEW Kivo::ParticleSystem("", 8, 50.0f, {0.0f, 0.0f}));
    near->SetPosition(-100.0f, 35.0f);
    near->SetZOrder(-500.0f);
    far->SetPosition(5000.0f, 35.0f);
    far->SetZOrder(-500.0f);
    layer->AddGameObject(near.Get());
    layer->AddGameObject(far.Get());
    game.Step(0.01f);
    game.Step(0.01f);
    EXPECT_TRUE(near->IsInViewport(views[2].Get()));
    EXPECT_TRUE(near->IsInViewport(2u));
    EXPECT_FALSE(far->IsInViewport(views[2].Get()));
    EXPECT_FALSE(near->IsInViewport(3u));
    EXPECT_FALSE(near->IsInViewport(nullptr));

    // Destroyed (detached at the layer's next update) while active: no
    // active camera, and no viewport keeps it; the other viewport keeps its
    // camera.
    first->MakeActiveListener();
    first->Destroy();
    game.Step(0.01f);
    EXPECT_TRUE(first->IsCameraDetached());
    EXPECT_EQ(Kivo::Camera::GetActiveCamera(), nullptr);
    EXPECT_EQ(views[0]->GetCamera(), nullptr);
    EXPECT_EQ(views[1]->GetCamera(), nullptr);
    EXPECT_EQ(views[2]->GetCamera(), second.Get());
    first = nullptr;
    const Math::Vector3D still = sound->GetListenerPosition();
    game.Step(0.01f);  // nobody reads the gone camera; the listener stays
    EXPECT_EQ(sound->GetListenerPosition(), still);
}

#ifdef KIVO_TEST_FONT_DIR

// The test font pair under the game's folder as the font "Chapter Fonts".
void InstallChapterFont(const GameFolder& folder) {
    namespace fs = std::filesystem;
    const fs::path target = fs::path(folder.folder.Str()) / "Resources" / "Fonts" / "Chapter Fonts";
    fs::create_directories(target);
    for (const char* extension : {".png", ".fbf"})
        fs::copy_file(fs::path(KIVO_TEST_FONT_DIR) / (std::string("Chapter Fonts") + extension),
                      target / (std::string("Chapter Fonts") + extension));
}

std::vector<unsigned char> SaveBytes(Core::Object& object) {
    Core::MemoryFile file;
    object.Save(file);
    return file.GetBuffer().bytes;
}

bool Contains(const std::vector<unsigned char>& bytes, const std::string& text) {
    return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
}

TEST(TextGameTest, FontsColourAndRecords) {
    GameFolder folder;
    InstallChapterFont(folder);
    SmartPointer<TestFactory> factory(ENGINE_NEW TestFactory());
    TestGame game(factory);
    game.Update();
    const Core::String path = Kivo::Text::GetFontPath("Chapter Fonts");
    EXPECT_EQ(path, Kivo::Game::GetDirectory() + "\\Resources\\Fonts\\Chapter Fonts\\Chapter Fonts");

    SmartPointer<Kivo::Text> title(ENGINE_NEW Kivo::Text("Chapter 1", path));
    SmartPointer<Kivo::Text> other(ENGINE_NEW Kivo::Text("Credits", path));
    const auto& font = title->GetEngineText()->GetFont();
    ASSERT_TRUE(font);
    EXPECT_TRUE(font->IsLoaded());
    EXPECT_EQ(other->GetEngineText()->GetFont(), font);  // one font object
    EXPECT_EQ(game.GetFontCache()->Find(path.View()), font);
    EXPECT_EQ(title->GetEngineText()->GetText(), Core::String("Chapter 1"));
    EXPECT_EQ(title->GetFontName(), Core::String("Chapter Fonts"));

    // The colour and opacity reach the engine text at the end of Update.
    title->SetModulationColor(1.0f, 0.0f, 0.0f, 1.0f);
    title->SetOpacity(0.5f);
    EXPECT_EQ(title->GetEngineText()->GetColor(), Math::Color(1.0f, 1.0f, 1.0f, 1.0f));
    EXPECT_EQ(title->GetEngineText()->GetOpacity(), 1.0f);
    title->Update(0.01f);
    EXPECT_EQ(title->GetEngineText()->GetColor(), Math::Color(1.0f, 0.0f, 0.0f, 1.0f));
    EXPECT_EQ(title->GetEngineText()->GetOpacity(), 0.5f);

    // A clone shares the font and keeps the string.
    SmartPointer<Kivo::Text> copy(static_cast<Kivo::Text*>(title->Clone()));
    EXPECT_EQ(copy->GetEngineText()->GetFont(), font);
    EXPECT_EQ(copy->GetText(), Core::String("Chapter 1"));

    for (bool hud : {true, false}) {
        SCOPED_TRACE(hud);
        title->SetHUDObject(hud);
        const std::vector<unsigned char> bytes = SaveBytes(*title);
        EXPECT_TRUE(Contains(bytes, "Chapter Fonts"));
        EXPECT_FALSE(Contains(bytes, "Resources"));  // the name only
        SmartPointer<Kivo::Text> loaded(static_cast<Kivo::Text*>(Core::CreateObject("Kivo::Text")));
        Core::MemoryFile in(bytes);
        loaded->Load(in);
        ASSERT_FALSE(in.HasFailed());
        EXPECT_EQ(loaded->GetEngineText()->GetFont(), font);  // from the cache again
        EXPECT_EQ(loaded->GetText(), Core::String("Chapter 1"));
        EXPECT_EQ(loaded->IsHUDObject(), hud);
        EXPECT_EQ(loaded->GetEngineText()->GetScreenSpace(), hud);
    }

    // Over the network the string and the HUD flag travel, the font does
    // not.
    {
        title->SetHUDObject(true);
        Core::MemoryFile creation, sync;
        title->NetworkSave(creation);
        title->NetworkSyncSend(sync);
        SmartPointer<Kivo::Text> received(static_cast<Kivo::Text*>(Core::CreateObject("Kivo::Text")));
        Core::MemoryFile creationIn(creation.GetBuffer().bytes), syncIn(sync.GetBuffer().bytes);
        received->NetworkLoad(creationIn);
        received->NetworkSyncReceive(syncIn);
        EXPECT_FALSE(creationIn.HasFailed());
        EXPECT_FALSE(syncIn.HasFailed());
        EXPECT_EQ(received->GetText(), Core::String("Chapter 1"));
        EXPECT_TRUE(received->IsHUDObject());
        EXPECT_EQ(received->GetEngineText()->GetFont(), nullptr);
    }

    // A font name that would leave its folder fails the record and changes
    // nothing.
    for (const char* name : {"..", ".", "..\\Other", "a/b"}) {
        SCOPED_TRACE(name);
        Core::MemoryFile file;
        title->GameObject::Save(file);
        file << Core::String("Hacked") << Core::String(name) << false;
        Core::MemoryFile in(file.GetBuffer().bytes);
        other->Load(in);
        EXPECT_TRUE(in.HasFailed());
        EXPECT_EQ(other->GetText(), Core::String("Credits"));
        EXPECT_EQ(other->GetEngineText()->GetFont(), font);
    }
}

#endif  // KIVO_TEST_FONT_DIR

}  // namespace
