// skingen: writes the GUI's resource pictures and skins. Exit status 0 on
// success, 1 (with a message naming the file) when something cannot be
// written, 2 for a bad command line.

#include "SkinGen_Atlas.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Prints the option summary; main sends it to stdout for --help.
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: skingen --output-dir RESOURCES [--test-skin NAME]\n"
                 "\n"
                 "Writes the GUI's resources under RESOURCES (the game's resource folder):\n"
                 "the skins Skins/DefaultFormSkin, Skins/DefaultButtonSkin and\n"
                 "Skins/DefaultRadioButtonSkin (each a .png atlas and a .gui frame file),\n"
                 "Skins/White.png, Skins/Gray.png, Skins/Overlays/ComboDown.png,\n"
                 "Skins/Overlays/ComboDownDisabled.png and Cursors/Arrow.png.\n"
                 "\n"
                 "Options:\n"
                 "  -o, --output-dir DIR   the resource folder to write into (created when missing)\n"
                 "  -t, --test-skin NAME   also write Skins/NAME: two 30 x 20 frames whose nine\n"
                 "                         regions each have a flat colour of their own\n"
                 "  -h, --help             show this text\n");
}

// Main returns this result, so every command-line error exits with status 2.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "skingen: %s\nTry 'skingen --help'.\n", message.c_str());
    return 2;
}

}  // namespace

// When an option is repeated, its last value wins.
int main(int argc, char** argv) {
    std::string output;
    std::string testSkin;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Returns 1 when an option took its value from "--long=value" or from the next argument
        // (advancing i past it), -1 when the name comes last without a value, and 0 when the
        // argument is not this option.
        auto value = [&](const char* longName, const char* shortName, std::string& into) {
            const std::string prefix = std::string(longName) + "=";
            if (arg.rfind(prefix, 0) == 0) {
                into = arg.substr(prefix.size());
                return 1;
            }
            if (arg == longName || arg == shortName) {
                if (i + 1 >= argc) return -1;
                into = argv[++i];
                return 1;
            }
            return 0;
        };
        // Help is honoured only if no earlier argument already failed.
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            return 0;
        }
        int r = value("--output-dir", "-o", output);
        if (r == 0) r = value("--test-skin", "-t", testSkin);
        if (r < 0) return UsageError(arg + " needs a value");
        if (r == 0) return UsageError("unknown argument '" + arg + "'");
    }
    // "--output-dir=" with nothing after it also leaves output empty and ends here.
    if (output.empty()) return UsageError("--output-dir is required");
    // The name becomes both a folder and a file name under Skins, so separators and the dot names
    // are refused.
    if (!testSkin.empty() && (testSkin.find('/') != std::string::npos || testSkin.find('\\') != std::string::npos ||
                              testSkin == "." || testSkin == ".."))
        return UsageError("the test skin's name must be a plain name");

    std::string error;
    // The default resources come first; the test skin is written only after they succeed.
    if (!SkinGen::WriteDefaultResources(output, error) ||
        (!testSkin.empty() && !SkinGen::WriteTestSkin(output, testSkin, error))) {
        std::fprintf(stderr, "skingen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
