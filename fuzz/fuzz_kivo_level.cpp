// The saved level model: a level with its layers, viewports, cameras and
// game objects (mounted children, queued and live objects, sound objects)
// and its jukebox with playlists, and a level script's managed objects, as a
// save game holds it (plain objects naming collision objects and bodies
// among them). The first input byte chooses the reader: 0 reads a level
// reference, 1 a layer reference, 2 a game object reference, 3 a network
// creation record and then sync records into a fresh game object. What loads
// is used (layers update their objects, every object is moved and turned so
// its mounted children follow, the network copy approaches its target),
// saved again, and cleared, which must not crash whatever was read. No Game
// is built: the records need none.
//
// The seeds are written by the framework's own writers through this harness:
//   KIVO_LEVEL_WRITE_SEEDS=<source>/fuzz/corpus/kivo_level fuzz/fuzz_kivo_level
// (in the build folder) writes them and exits.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "FuzzSupport.h"
#include "Kivo_Camera.h"
#include "Kivo_GameObject.h"
#include "Kivo_JukeBox.h"
#include "Kivo_Layer.h"
#include "Kivo_Level.h"
#include "Kivo_NetObjectID.h"
#include "Kivo_ParticleSystem.h"
#include "Kivo_Text.h"
#include "Kivo_Sound.h"
#include "Kivo_Viewport.h"
#include "Script_LuaScript.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

using Core::SmartPointer;

void UseObject(Kivo::GameObject& object) {
    if (auto* particles = dynamic_cast<Kivo::ParticleSystem*>(&object)) {
        particles->Update(1.0f / 60.0f);
        particles->WarmUp(0.05f);
        particles->Reset();
    }
    object.SetPosition(object.GetPositionX() + 1.0f, object.GetPositionY());
    object.SetRotationAngle(object.GetRotationAngle() + 15.0f);
    for (std::uint32_t i = 0; i < object.GetMountsCount(); ++i)
        if (!object.GetMount(i)) std::abort();
    object.ApproachNetworkTarget();
    Core::MemoryFile out;
    object.Save(out);
    object.NetworkSave(out);
    object.NetworkSyncSend(out);
}

void UseLayer(Kivo::Layer& layer) {
    for (int frame = 0; frame < 2; ++frame) {
        layer.Update(1.0f / 60.0f);
        layer.AfterUpdatePass(1.0f / 60.0f);
        layer.BeforePhysicsPass(1.0f / 60.0f);
        layer.UpdateTransforms();
    }
    Kivo::Layer::ObjectList objects;
    layer.GetGameObjects(objects);
    for (const auto& object : objects) UseObject(*object);
    Core::MemoryFile out;
    out << &layer;
}

void UseLevel(Kivo::Level& level) {
    for (std::uint32_t i = 0; i < level.GetLayersCount(); ++i) UseLayer(*level.GetLayer(i));
    for (std::uint32_t i = 0; i < level.GetViewportsCount(); ++i)
        if (Kivo::Viewport* viewport = level.GetViewport(i)) viewport->Render(1.0f / 60.0f);
    if (Kivo::JukeBox* jukeBox = level.GetJukeBox().Get()) {
        jukeBox->PlayMusic(jukeBox->GetCurrentTrack());
        jukeBox->Update(1.0f / 60.0f);
        jukeBox->NextTrack();
        jukeBox->SetCurrentPlaylist("Mine");
        jukeBox->StopMusic();
        jukeBox->Update(1.0f / 60.0f);
    }
    Core::MemoryFile out;
    out << &level;
    level.EndGameObjects();
    level.Clear();
}

// A level of two layers: A carries B (queued) and C (in the other layer),
// a camera looks through a viewport with a background.
SmartPointer<Kivo::Level> BuildLevel() {
    SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
    level->SetName("Level1");
    level->SetClearBackBuffer(true);
    for (float z : {0.0f, -5.0f}) {
        SmartPointer<Kivo::Layer> layer(ENGINE_NEW Kivo::Layer());
        layer->SetZOrder(z);
        layer->SetName(z == 0.0f ? "front" : "back");
        layer->SetCollisionProperties({0.0f, 0.0f}, 640, 480, 100);
        level->AddLayer(layer);
    }
    SmartPointer<Kivo::GameObject> a(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::GameObject> b(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::GameObject> c(ENGINE_NEW Kivo::GameObject());
    SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera());
    a->SetName("A");
    b->SetName("B");
    c->SetName("C");
    a->SetLifeTime(3.0f);
    a->SetPosition(10.0f, 0.0f);
    a->Mount(b.Get());
    b->Mount(c.Get());
    level->GetLayer(0u)->AddGameObject(a.Get());
    level->GetLayer(0u)->AddGameObject(camera.Get());
    level->GetLayer(0u)->Update(0.0f);
    level->GetLayer(0u)->AddGameObject(b.Get());
    level->GetLayer(1u)->AddGameObject(c.Get());
    level->GetLayer(0u)->RemoveGameObject(a.Get());
    SmartPointer<Kivo::Viewport> viewport(ENGINE_NEW Kivo::Viewport(0, 0, 640, 480));
    viewport->SetCamera(camera.Get());
    viewport->SetBackground("sky.png");
    level->AddViewport(viewport);
    return level;
}

std::vector<std::uint8_t> Record(std::uint8_t selector, const Core::MemoryFile& file) {
    return FuzzSupport::SelectorRecord(selector, file.GetData(), file.GetSize());
}

// A plain game object whose record names a collision object and a rigid
// body (there are no engines here: the ids are what a saved game holds).
class EngineIdsObject : public Kivo::GameObject {
public:
    EngineIdsObject(std::uint32_t collision, std::int32_t body) {
        collisionId_ = collision;
        rigidBodyId_ = body;
    }
};

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    {
        SmartPointer<Kivo::Level> level = BuildLevel();
        Core::MemoryFile file;
        file << level;
        seeds.push_back({"level.bin", Record(0, file)});
        Core::MemoryFile layer;
        layer << level->GetLayer(1u);
        seeds.push_back({"layer.bin", Record(1, layer)});
        level->Clear();
    }
    {
        SmartPointer<Kivo::Level> empty(ENGINE_NEW Kivo::Level());
        Core::MemoryFile file;
        file << empty;
        seeds.push_back({"level-empty.bin", Record(0, file)});
    }
    {
        SmartPointer<Kivo::GameObject> parent(ENGINE_NEW Kivo::GameObject());
        SmartPointer<Kivo::GameObject> child(ENGINE_NEW Kivo::GameObject());
        parent->Mount(child.Get());
        parent->Detach();  // the child stays listed, unmounted
        Core::MemoryFile file;
        file << child << parent;
        seeds.push_back({"object-detached-parent.bin", Record(2, file)});
    }
    {
        Kivo::GameObject object;
        object.SetName("net");
        object.SetNetObjectId(SmartPointer<Kivo::NetObjectID>(ENGINE_NEW Kivo::NetObjectID(1, 4)));
        Core::MemoryFile file;
        object.NetworkSave(file);
        object.SetPosition(10.0f, 0.0f);
        object.NetworkSyncSend(file);
        object.SetPosition(20.0f, 5.0f);
        object.NetworkSyncSend(file);
        seeds.push_back({"network.bin", Record(3, file)});
    }
    {
        // Camera, text and particle system records, read as object references.
        SmartPointer<Kivo::Camera> camera(ENGINE_NEW Kivo::Camera(60.0f));
        SmartPointer<Kivo::Text> text(ENGINE_NEW Kivo::Text("Chapter 1", ""));
        text->SetHUDObject(true);
        SmartPointer<Kivo::ParticleSystem> particles(ENGINE_NEW Kivo::ParticleSystem("", 4, 64.0f, {0.0f, -9.8f}));
        particles->SetEmitter(ENGINE_NEW Kivo::CircleEmitter({0.0f, 0.0f}, 5.0f));
        particles->SetUseLocalCoordinates(false);
        particles->WarmUp(0.3f);
        SmartPointer<Kivo::ParticleSystemBase> drawing(ENGINE_NEW Kivo::ParticleSystemBase("", 3, 32.0f));
        drawing->SetDstBlendFactor(1);
        for (auto [name, object] : {std::pair<const char*, Kivo::GameObject*>{"camera.bin", camera.Get()},
                                    {"text.bin", text.Get()},
                                    {"particles.bin", particles.Get()},
                                    {"particles-drawing.bin", drawing.Get()}}) {
            Core::MemoryFile file;
            file << object;
            seeds.push_back({name, Record(2, file)});
        }
    }
    {
        // Sound objects of each mode and a jukebox with a playlist of its
        // own (no sound device here: the sounds are silent, the jukebox
        // holds no tracks).
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->AddLayer(SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer()));
        for (std::int32_t mode = 0; mode < 3; ++mode) {
            SmartPointer<Kivo::Sound> sound(
                ENGINE_NEW Kivo::Sound("C:\\Game\\Resources\\Sounds\\door.wav", mode, 10.0f, mode == 1, 0.0f, mode == 2));
            sound->SetVolume(0.5f);
            level->GetLayer(0u)->AddGameObject(sound.Get());
            if (mode == 0) {
                Core::MemoryFile file;
                file << sound;
                seeds.push_back({"sound.bin", Record(2, file)});
            }
        }
        SmartPointer<Kivo::JukeBox> jukeBox(ENGINE_NEW Kivo::JukeBox({"C:\\Game\\Resources\\JukeBoxes\\a.ogg"}));
        jukeBox->AddPlaylist("Mine");
        jukeBox->SetCurrentPlaylist("Mine");
        jukeBox->SetFadeTime(2.0f);
        jukeBox->SetShuffle(true);
        level->SetJukeBox(jukeBox);
        Core::MemoryFile file;
        file << level;
        seeds.push_back({"level-sound.bin", Record(0, file)});
        level->Clear();
    }
    {
        // A level whose script manages one of its viewports: the record
        // carries the script name and the managed objects' block. Read here,
        // the script is not found, and the block is read past.
        Script::SetFileReader([](const char*, std::string& contents) {
            contents = "function Constructor() self:AddManagedObject(self:GetViewport(0), 'view') end\n";
            return true;
        });
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->AddViewport(SmartPointer<Kivo::Viewport>(ENGINE_NEW Kivo::Viewport(0, 0, 320, 200)));
        level->SetScript("seed.lua");
        level->RunScript();
        Core::MemoryFile file;
        file << level;
        seeds.push_back({"level-script.bin", Record(0, file)});
        level->Clear();
    }
    {
        // Plain objects with collision objects and bodies, one carrying
        // another, near the edge of the engines' range.
        SmartPointer<Kivo::Level> level(ENGINE_NEW Kivo::Level());
        level->AddLayer(SmartPointer<Kivo::Layer>(ENGINE_NEW Kivo::Layer()));
        SmartPointer<Kivo::GameObject> carrier(ENGINE_NEW EngineIdsObject(0x00010001u, 1));
        carrier->SetName("carrier");
        carrier->SetPosition(1e17f, -3.0f);
        carrier->SetRotationAngle(1e17f);
        SmartPointer<Kivo::GameObject> rider(ENGINE_NEW EngineIdsObject(0x00010002u, 2));
        rider->SetName("rider");
        rider->SetPosition(1e17f, -1.0f);
        carrier->Mount(rider.Get());
        level->GetLayer(0u)->AddGameObject(carrier.Get());
        level->GetLayer(0u)->AddGameObject(rider.Get());
        level->UpdateLayers(1.0f / 60.0f);
        Core::MemoryFile file;
        file << level;
        seeds.push_back({"level-collision-objects.bin", Record(0, file)});
        level->Clear();
    }
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

// Reads the input with the reader `selector` chooses and uses what loads.
void ReadAndUse(std::uint8_t selector, const std::uint8_t* data, std::size_t size) {
    Core::MemoryFile file(data, static_cast<std::uint32_t>(size));
    switch (selector) {
    case 0: {
        SmartPointer<Kivo::Level> level;
        file >> level;
        if (level) UseLevel(*level);
        break;
    }
    case 1: {
        SmartPointer<Kivo::Layer> layer;
        file >> layer;
        if (layer) {
            UseLayer(*layer);
            layer->Clear();
        }
        break;
    }
    case 2: {
        SmartPointer<Kivo::GameObject> object;
        file >> object;
        if (object) {
            UseObject(*object);
            object->Detach();
        }
        break;
    }
    default: {
        Kivo::GameObject object;
        object.NetworkLoad(file);
        while (!file.HasFailed() && file.GetRemaining() > 0) {
            object.NetworkSyncReceive(file);
            object.ApproachNetworkTarget();
        }
        UseObject(object);
        break;
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_LEVEL_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1u << 16) return 0;
    ReadAndUse(data[0] % 4, data + 1, size - 1);
    // Whatever the input made is gone with it (the file that held what it
    // read, a failed record's objects too, is gone), its scripts too.
    if (Script::GetLuaScriptCount() != 0) std::abort();
    return 0;
}
