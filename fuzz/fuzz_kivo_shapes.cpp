// Saved sprite, circle and line records. The first input byte chooses the
// reader: 0 to 2 load the rest directly into a Kivo::Sprite, Kivo::Circle or
// Kivo::Line made by class name, 3 reads it as an object reference to any
// game object. A record that loads is used (an update, the sprite's
// animation queries and sync record) and saved again, which must not crash
// whatever the loaded numbers are. There is no Game: a sprite binds no
// collision actor and its animations find no texture cache.
//
// The seeds are written by the framework's own writers through this harness:
//   KIVO_SHAPES_WRITE_SEEDS=<source>/fuzz/corpus/kivo_shapes fuzz/fuzz_kivo_shapes
// (in the build folder) writes them and exits.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "FuzzSupport.h"
#include "Kivo_Circle.h"
#include "Kivo_Sprite.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

const char* const kKinds[] = {"Kivo::Sprite", "Kivo::Circle", "Kivo::Line"};

void Use(Kivo::GameObject& object) {
    object.Update(1.0f / 60.0f);
    if (auto* sprite = dynamic_cast<Kivo::Sprite*>(&object)) {
        for (std::int32_t i = -1; i <= sprite->GetAnimationsCount(); ++i)
            (void)(sprite->GetFramesCount(i) + sprite->GetFrameWidth(i) + sprite->GetFrameDelay(i, 0));
        sprite->Play(true);
        sprite->GoToLastFrame(true);
        (void)sprite->GetCurrentFrameDelay();
        Core::MemoryFile sync;
        sprite->NetworkSyncSend(sync);
        Core::MemoryFile in(sync.GetData(), sync.GetSize());
        sprite->NetworkSyncReceive(in);
    }
    Core::MemoryFile out;
    object.Save(out);
}

std::vector<std::uint8_t> Record(std::uint8_t selector, const Core::MemoryFile& file) {
    return FuzzSupport::SelectorRecord(selector, file.GetData(), file.GetSize());
}

void WriteSeeds(const std::string& folder) {
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    Core::SmartPointer<Kivo::Sprite> sprite(ENGINE_NEW Kivo::Sprite(Kivo::Sprite::AnimationList{}));
    sprite->SetFlipHorizontal(true);
    sprite->SetCollisionActorIndex(3);
    sprite->SetVisibleCollisionData(true);
    Core::SmartPointer<Kivo::Circle> circle(ENGINE_NEW Kivo::Circle(12.5f));
    Core::SmartPointer<Kivo::Line> line(ENGINE_NEW Kivo::Line({-3, 4}, {10, 20}));
    Kivo::GameObject* objects[] = {sprite.Get(), circle.Get(), line.Get()};
    for (std::uint8_t kind = 0; kind < 3; ++kind) {
        Core::MemoryFile file;
        objects[kind]->Save(file);
        seeds.push_back({std::string(kKinds[kind] + 6) + ".bin", Record(kind, file)});
    }
    Core::MemoryFile reference;
    reference.WriteObject(circle.Get());
    seeds.push_back({"reference.bin", Record(3, reference)});
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_SHAPES_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0 || size > 1u << 16) return 0;
    const std::uint8_t selector = data[0] % 4;
    Core::MemoryFile file(data + 1, static_cast<std::uint32_t>(size - 1));
    if (selector < 3) {
        Core::SmartPointer<Kivo::GameObject> object(
            dynamic_cast<Kivo::GameObject*>(Core::CreateObject(kKinds[selector])));
        if (!object) std::abort();
        object->Load(file);
        Use(*object);
    } else {
        Core::SmartPointer<Kivo::GameObject> object(file.ReadObjectAs<Kivo::GameObject>());
        if (object && !file.HasFailed()) Use(*object);
    }
    return 0;
}
