// The static-collision file of a layer (hand-authored text shipped with the
// game): the input is the file's text, read into an emptied collision layer
// with its grid built, then the engine steps once. No
// Game is built: the reader needs only the collision engine.
//
// The seeds are written through this harness:
//   KIVO_COLLISION_FILE_WRITE_SEEDS=<source>/fuzz/corpus/kivo_collision_file fuzz/fuzz_kivo_collision_file
// (in the build folder) writes them and exits. Two of them are the game's
// shipped forms, copied from <source>/game/content/layer_collisions: the
// empty file and level 1's play layer.

#include "Collision_Engine.h"
#include "FuzzSupport.h"
#include "Kivo_Layer.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

void WriteSeeds(const std::string& folder) {
    std::string full = "Segments 12\n";
    for (int i = 0; i < 12; ++i)
        full += std::to_string(i * 50) + ",0," + std::to_string(i * 50 + 50) + ",20,0," + std::to_string(i) + "\n";
    full += "Circles 3\n100,100,25,1,1\n300,200,40,255,2\n-50,-50,10,-1,-3\n";
    const std::pair<const char*, std::string> texts[] = {
        {"authored.txt", "Segments 2\n-500,0,500,0,0,1\n500,0,500,400,0,2\nCircles 1\n0, 250, 50, 0, 7\n"},
        {"blanks-crlf.txt", "Segments 1\r\n 1 ,\r\n 2 ; 3 ,4 , 2.9 , -7\r\nCircles 1\r\n7:8:9:-1:3\r\n"},
        {"short.txt", "Segments 3\n1,1,2,2,0,1\n3,3,4,4,0,2\n5,5,6"},
        {"counts.txt", "Segments -2\nCircles 0\n"},
        {"many.txt", full},
    };
    std::vector<std::pair<std::string, std::vector<std::uint8_t>>> seeds;
    for (const auto& [name, text] : texts) seeds.push_back({name, std::vector<std::uint8_t>(text.begin(), text.end())});
    const std::string shipped = folder + "/../../../game/content/layer_collisions/";
    for (const auto& [name, file] : {std::pair<const char*, const char*>{"shipped-empty.txt", "level0_layer0.txt"},
                                     {"shipped-level1_layer1.txt", "level1_layer1.txt"}}) {
        std::ifstream in(shipped + file, std::ios::binary);
        if (!in) {
            std::fprintf(stderr, "cannot read %s%s\n", shipped.c_str(), file);
            std::exit(1);
        }
        seeds.push_back({name, std::vector<std::uint8_t>(std::istreambuf_iterator<char>(in), {})});
    }
    FuzzSupport::WriteSeedsAndExit(folder, seeds);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_COLLISION_FILE_WRITE_SEEDS")) WriteSeeds(folder);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    // One engine for the process (a fresh one per input would bury the run in
    // freed layers); each input starts from an empty collision layer.
    static Collision2D::CollisionEngine engine;
    static const int layer = [] {
        const int index = engine.AddLayer();
        engine.SetLayerGrid(static_cast<unsigned>(index), {-1000.0f, -1000.0f}, 3000, 3000, 100);
        return index;
    }();
    engine.RemoveStaticObjects(static_cast<unsigned>(layer));
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    Kivo::Layer::ReadStaticCollision(in, engine, layer, "fuzz input");
    engine.Update(1.0f / 60.0f);
    return 0;
}
