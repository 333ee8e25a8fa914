// The standalone driver of the fuzz harnesses: feeds a harness every file of
// the folders (or the single files) named on the command line, once each, in
// name order, without mutation. The tests use it to replay each harness's seed
// corpus and regression inputs in the sanitizer build, where a reader that
// breaks again makes the sanitizer end the run.
//
//   fuzz_<name> [--budget SECONDS] PATH...
//
// Files ending in .gz are unpacked first (large regression inputs are stored
// compressed). An input that takes longer than the budget fails the run, as
// does a path that cannot be read.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);
extern "C" __attribute__((weak)) int LLVMFuzzerInitialize(int* argc, char*** argv);

namespace {

namespace fs = std::filesystem;

// Unpacked inputs larger than this are refused: a regression input is never
// that large, and a broken archive must not fill the machine.
constexpr std::size_t kMaxUnpackedBytes = 64u << 20;

bool EndsWith(const std::string& text, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    return text.size() >= n && text.compare(text.size() - n, n, suffix) == 0;
}

bool ReadPlain(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

bool ReadGzip(const fs::path& path, std::vector<std::uint8_t>& bytes) {
    gzFile file = gzopen(path.c_str(), "rb");
    if (!file) return false;
    bytes.clear();
    std::uint8_t chunk[1 << 16];
    bool ok = true;
    for (;;) {
        const int got = gzread(file, chunk, sizeof chunk);
        if (got < 0) {
            ok = false;
            break;
        }
        if (got == 0) break;
        if (bytes.size() + static_cast<std::size_t>(got) > kMaxUnpackedBytes) {
            ok = false;
            break;
        }
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    gzclose(file);
    return ok;
}

bool CollectInputs(const fs::path& path, std::vector<fs::path>& inputs) {
    std::error_code error;
    if (fs::is_directory(path, error)) {
        std::vector<fs::path> found;
        for (const auto& entry : fs::recursive_directory_iterator(path, error)) {
            if (entry.is_regular_file()) found.push_back(entry.path());
        }
        if (error) return false;
        std::sort(found.begin(), found.end());
        inputs.insert(inputs.end(), found.begin(), found.end());
        return true;
    }
    if (fs::is_regular_file(path, error)) {
        inputs.push_back(path);
        return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);

    double budget = 0.0;
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--budget" && i + 1 < argc) {
            budget = std::strtod(argv[++i], nullptr);
            continue;
        }
        if (arg.rfind("-", 0) == 0) continue;  // libFuzzer flags mean nothing here
        if (!CollectInputs(arg, inputs)) {
            std::fprintf(stderr, "fuzz driver: cannot read %s\n", arg.c_str());
            return 2;
        }
    }

    int status = 0;
    double slowest = 0.0;
    std::string slowestName;
    for (const fs::path& input : inputs) {
        std::vector<std::uint8_t> bytes;
        const bool packed = EndsWith(input.string(), ".gz");
        if (!(packed ? ReadGzip(input, bytes) : ReadPlain(input, bytes))) {
            std::fprintf(stderr, "fuzz driver: cannot read %s\n", input.c_str());
            status = 2;
            continue;
        }
        std::fprintf(stderr, "running %s (%zu bytes)\n", input.c_str(), bytes.size());
        std::fflush(stderr);
        // A copy of exactly the input's size, so reads past the end show.
        std::uint8_t* data = bytes.empty() ? nullptr : new std::uint8_t[bytes.size()];
        if (data) std::memcpy(data, bytes.data(), bytes.size());
        const auto start = std::chrono::steady_clock::now();
        LLVMFuzzerTestOneInput(data, bytes.size());
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        delete[] data;
        if (seconds > slowest) {
            slowest = seconds;
            slowestName = input.string();
        }
        if (budget > 0.0 && seconds > budget) {
            std::fprintf(stderr, "fuzz driver: %s took %.2f s, over the budget of %.2f s\n",
                         input.c_str(), seconds, budget);
            status = 1;
        }
    }
    std::fprintf(stderr, "fuzz driver: %zu input(s); slowest %.3f s (%s)\n", inputs.size(),
                 slowest, slowestName.c_str());
    if (inputs.empty()) {
        std::fprintf(stderr, "fuzz driver: no inputs\n");
        return 2;
    }
    return status;
}
