// Writes the seed corpora of the fuzz harnesses with the engine's own writers:
//
//   fuzz_make_seeds FUZZ_FOLDER
//
// fills FUZZ_FOLDER/corpus/<harness>/ (existing files of the same names are
// replaced). Rerun it after a stream format changes and commit the result.

#include "Core_MemoryFile.h"
#include "FuzzProbe.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;

fs::path corpusRoot;

void Put(const std::string& harness, const std::string& name, const void* data, std::size_t size) {
    const fs::path folder = corpusRoot / harness;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out) {
        std::fprintf(stderr, "cannot write %s/%s\n", folder.c_str(), name.c_str());
        std::exit(1);
    }
}

// A selector byte, then what a memory file holds.
void PutStream(const std::string& harness, const std::string& name, unsigned char selector,
               const Core::MemoryFile& file) {
    Bytes bytes{selector};
    bytes.insert(bytes.end(), file.GetData(), file.GetData() + file.GetSize());
    Put(harness, name, bytes.data(), bytes.size());
}

void ObjectStreamSeeds() {
    using FuzzObjects::Probe;
    // A small graph with a shared child, a cycle and a list of labels.
    Core::SmartPointer<Probe> root = ENGINE_NEW Probe;
    Core::SmartPointer<Probe> shared = ENGINE_NEW Probe;
    Core::SmartPointer<Probe> leaf = ENGINE_NEW Probe;
    root->value = 1.5f;
    root->name = "root";
    root->labels = {"a", "bc", ""};
    shared->name = "shared";
    shared->children[0] = leaf;
    leaf->name = "leaf";
    leaf->children[2] = root;  // back to the root: a cycle
    root->children[0] = shared;
    root->children[1] = shared;
    for (unsigned char selector : {0, 1}) {
        Core::MemoryFile file;
        file.WriteObject(root.Get());
        file.WriteObject(leaf.Get());  // a later top-level back-reference
        PutStream("object_stream", selector ? "graph-disk.bin" : "graph-memory.bin", selector, file);
    }
    Probe::Unlink(root.Get());
    Core::MemoryFile single;
    Core::SmartPointer<Core::Object> plain = ENGINE_NEW Core::Object;
    single.WriteObject(plain.Get());
    single.WriteObject(nullptr);
    PutStream("object_stream", "plain-object.bin", 0, single);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FUZZ_FOLDER\n", argv[0]);
        return 2;
    }
    corpusRoot = fs::path(argv[1]) / "corpus";
    ObjectStreamSeeds();
    return 0;
}
