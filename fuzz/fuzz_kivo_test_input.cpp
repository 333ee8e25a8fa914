// The test mode's input script. What parses must hold frames from 1, ranges
// in order, virtual keys and mouse buttons in range; a failure names a line.
//
// Seeds: scripts like the test mode's tests use, written by
//   KIVO_TEST_INPUT_WRITE_SEEDS=<source>/fuzz/corpus/kivo_test_input fuzz/fuzz_kivo_test_input

#include "FuzzSupport.h"
#include "Kivo_TestMode.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

std::vector<std::uint8_t> Bytes(std::string_view text) { return std::vector<std::uint8_t>(text.begin(), text.end()); }

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = std::getenv("KIVO_TEST_INPUT_WRITE_SEEDS"))
        FuzzSupport::WriteSeedsAndExit(
            folder, {{"walk.txt", Bytes("# walk right, jump at 120\n1-240 hold Right\n120 press Space\n")},
                     {"mouse.txt", Bytes("5 mouse 10 20\n6 click left\n7 click right\n8 press vk65\n9-12 hold A,Up,Enter\n")},
                     {"bad.txt", Bytes("1-5 hold Right\n2 press Nothing\n")}});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 1u << 16) return 0;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    Kivo::TestMode::InputScript script;
    std::string error;
    if (!Kivo::TestMode::ParseInputScript(text, script, error)) {
        if (error.rfind("line ", 0) != 0) std::abort();
        return 0;
    }
    for (const Kivo::TestMode::InputCommand& c : script) {
        if (c.from == 0 || (c.to < c.from && c.kind == Kivo::TestMode::InputCommand::kHold)) std::abort();
        if ((c.kind == Kivo::TestMode::InputCommand::kHold || c.kind == Kivo::TestMode::InputCommand::kPress) &&
            c.keys.empty())
            std::abort();
        if (c.kind == Kivo::TestMode::InputCommand::kClick && (c.button < 0 || c.button > 2)) std::abort();
        if (c.kind == Kivo::TestMode::InputCommand::kMouse && (c.x < 0 || c.y < 0)) std::abort();
    }
    return 0;
}
