// Writing and reading a graph of 10,000 small objects through a MemoryFile:
// a root holding a list of nodes, each with a float, an int, a short name and
// a reference to a neighbour (every node is written once, every neighbour
// reference after the first is a back-reference). Reported in bytes/s of
// stream; reading includes creating and finally releasing the objects.

#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_Startup.h"
#include "Core_String.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace Bench {

class Node : public Core::Object {
    CORE_DECLARE_CLASS(Node)
public:
    void Save(Core::File& file) override {
        file << x << count << name;
        file.WriteObject(neighbour.Get());
    }
    void Load(Core::File& file) override {
        file >> x >> count >> name;
        neighbour = file.ReadObjectAs<Node>();
    }
    float x = 0.0f;
    std::int32_t count = 0;
    Core::String name;
    Core::SmartPointer<Node> neighbour;
};

class Graph : public Core::Object {
    CORE_DECLARE_CLASS(Graph)
public:
    void Save(Core::File& file) override {
        file << static_cast<std::uint32_t>(nodes.size());
        for (const auto& node : nodes) file.WriteObject(node.Get());
    }
    void Load(Core::File& file) override {
        std::uint32_t count = 0;
        if (!Core::ReadCount(file, count, 1)) return;
        nodes.clear();
        nodes.reserve(count);
        for (std::uint32_t i = 0; i < count && !file.HasFailed(); ++i) nodes.emplace_back(file.ReadObjectAs<Node>());
    }
    std::vector<Core::SmartPointer<Node>> nodes;
};

}  // namespace Bench

CORE_IMPLEMENT_CLASS(Bench::Node, "Bench::Node")
CORE_IMPLEMENT_CLASS(Bench::Graph, "Bench::Graph")

namespace {

constexpr int kNodes = 10000;

struct CoreRunning {
    CoreRunning() { Core::Startup(record); }
    ~CoreRunning() { Core::Shutdown(record); }
    Core::StartupRecord record;
};

Core::SmartPointer<Bench::Graph> MakeGraph() {
    Core::SmartPointer<Bench::Graph> graph(new Bench::Graph);
    for (int i = 0; i < kNodes; ++i) {
        Core::SmartPointer<Bench::Node> node(new Bench::Node);
        node->x = static_cast<float>(i) * 0.5f;
        node->count = i;
        node->name = "node" + std::to_string(i % 100);
        graph->nodes.push_back(node);
    }
    // Neighbours point backwards, so no chain nests deeper than one level.
    for (int i = 1; i < kNodes; ++i) graph->nodes[i]->neighbour = graph->nodes[i - 1];
    return graph;
}

void BreakLinks(Bench::Graph& graph) {
    for (auto& node : graph.nodes) node->neighbour.Reset();
}

void BM_WriteObjectGraph(benchmark::State& state) {
    static CoreRunning core;
    auto graph = MakeGraph();
    std::int64_t bytes = 0;
    for (auto _ : state) {
        Core::MemoryFile out;
        out.WriteObject(graph.Get());
        bytes += out.GetSize();
        benchmark::DoNotOptimize(out.GetData());
    }
    state.SetBytesProcessed(bytes);
    state.SetItemsProcessed(state.iterations() * (kNodes + 1));
    BreakLinks(*graph);
}
BENCHMARK(BM_WriteObjectGraph)->Unit(benchmark::kMillisecond);

void BM_ReadObjectGraph(benchmark::State& state) {
    static CoreRunning core;
    auto graph = MakeGraph();
    Core::MemoryFile out;
    out.WriteObject(graph.Get());
    BreakLinks(*graph);
    const std::vector<unsigned char> bytes(out.GetData(), out.GetData() + out.GetSize());
    for (auto _ : state) {
        Core::MemoryFile in(bytes.data(), static_cast<std::uint32_t>(bytes.size()));
        Core::SmartPointer<Bench::Graph> read(in.ReadObjectAs<Bench::Graph>());
        if (in.HasFailed() || !read || read->nodes.size() != kNodes) {
            state.SkipWithError("graph did not read back");
            break;
        }
        benchmark::DoNotOptimize(read.Get());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes.size()));
    state.SetItemsProcessed(state.iterations() * (kNodes + 1));
}
BENCHMARK(BM_ReadObjectGraph)->Unit(benchmark::kMillisecond);

}  // namespace
