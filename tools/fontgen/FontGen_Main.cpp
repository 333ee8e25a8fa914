// fontgen: the command line. Exit status 0 on success, 1 when the font cannot
// be made or written, 2 for a bad command line.

#include "FontGen_Generator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Writes the help text to the given stream; the four arguments fill the placeholders in order: the
// smallest and largest cell size, the default font path, then the largest outline.
void PrintUsage(std::FILE* out) {
    std::fprintf(out,
                 "Usage: fontgen --output-dir DIR --name NAME [options]\n"
                 "\n"
                 "Renders a TrueType font into a bitmap font of the engine: DIR/NAME.png, a\n"
                 "square glyph atlas (white glyphs, alpha = coverage, ten cells per row for\n"
                 "the codes 32 to 127), and DIR/NAME.fbf, its metrics. The engine loads a font\n"
                 "NAME from Resources/Fonts/NAME/NAME, so DIR is normally that folder.\n"
                 "\n"
                 "Options:\n"
                 "  -o, --output-dir DIR  folder to write the two files into (created when missing)\n"
                 "  -n, --name NAME       base name of the two files\n"
                 "  -s, --size PIXELS     cell size in pixels, %d to %d (default 32); the atlas is\n"
                 "                        the smallest power of two of at least ten cells\n"
                 "  -t, --ttf FILE        TrueType font to render\n"
                 "                        (default %s)\n"
                 "  -f, --face NAME       face name stored in the .fbf (default: the font's family\n"
                 "                        name); --face= stores none\n"
                 "      --outline PIXELS  a black rim of 0 to %d pixels around every glyph (default 0),\n"
                 "                        so that white text reads over light pictures too\n"
                 "      --blank PIXELS    the space's advance, 0 to the cell size (default: the\n"
                 "                        font's own)\n"
                 "  -h, --help            show this text\n"
                 "\n"
                 "Exit status: 0 done, 1 the font could not be made or written, 2 bad arguments.\n",
                 FontGen::kMinCellSize, FontGen::kMaxCellSize, FontGen::kDefaultTtf, FontGen::kMaxOutline);
}

// Returns 2 so that main can hand it straight back as the exit status for a bad command line.
int UsageError(const std::string& message) {
    std::fprintf(stderr, "fontgen: %s\nTry 'fontgen --help'.\n", message.c_str());
    return 2;
}

// Accepts only a complete base-10 number. Empty text, trailing characters such as "12px", a range
// error from strtol, and any value beyond ±1000000 are refused, so the cast to int cannot
// overflow. On failure `value` is left unchanged.
bool ParseInt(const std::string& text, int& value) {
    if (text.empty()) return false;
    // strtol sets errno only on failure, so a stale value left over from earlier would otherwise
    // reject a good number.
    errno = 0;
    char* end = nullptr;
    const long parsed = std::strtol(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || parsed < -1000000 || parsed > 1000000) return false;
    value = static_cast<int>(parsed);
    return true;
}

}  // namespace

// Options are read left to right, and a repeated option overwrites the earlier one. Any error
// returns 2 at once, so an error before -h wins over the help. Only after the loop are the two
// required options checked and the font generated.
int main(int argc, char** argv) {
    FontGen::Options options;
    bool haveDir = false, haveName = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "-h" || arg == "--help") {
            PrintUsage(stdout);
            return 0;
        }
        // "--option=value" or "--option value" / "-o value".
        std::string key = arg, value;
        bool inlineValue = false;
        // Only long options take the "=value" form. "-s=40" stays a single key and is refused as
        // unknown. "--size=48" splits into "--size" and "48".
        if (arg.rfind("--", 0) == 0) {
            // The split is at the first '=', so a value may itself contain '='. For example,
            // "--face=a=b" stores "a=b".
            const std::size_t equals = arg.find('=');
            if (equals != std::string::npos) {
                key = arg.substr(0, equals);
                value = arg.substr(equals + 1);
                inlineValue = true;
            }
        }
        // Only these keys get past this point, which is why the final else below can only be -f or
        // --face.
        const bool known = key == "-o" || key == "--output-dir" || key == "-n" || key == "--name" || key == "-s" ||
                           key == "--size" || key == "-t" || key == "--ttf" || key == "-f" || key == "--face" ||
                           key == "--outline" || key == "--blank";
        if (!known) return UsageError("unknown argument '" + arg + "'");
        // The next argument is taken as the value even when it starts with a dash. For example,
        // "--name --size" names the files "--size".
        if (!inlineValue) {
            if (i + 1 >= argc) return UsageError("missing value after '" + key + "'");
            value = argv[++i];
        }
        if (key == "-o" || key == "--output-dir") {
            if (value.empty()) return UsageError("empty output folder");
            options.outputDir = value;
            haveDir = true;
        } else if (key == "-n" || key == "--name") {
            // A plain file name: the engine joins it to folders itself.
            if (value.empty() || value == "." || value == ".." || value.find_first_of("/\\") != std::string::npos)
                return UsageError("the name must be a plain file name, not '" + value + "'");
            options.name = value;
            haveName = true;
        } else if (key == "-s" || key == "--size") {
            int size = 0;
            if (!ParseInt(value, size)) return UsageError("the size must be a whole number, not '" + value + "'");
            // The number is checked for range only after parsing: "300" parses but is above
            // kMaxCellSize and is refused.
            if (size < FontGen::kMinCellSize || size > FontGen::kMaxCellSize)
                return UsageError("cell size " + value + " is outside " + std::to_string(FontGen::kMinCellSize) +
                                  ".." + std::to_string(FontGen::kMaxCellSize));
            options.cellSize = size;
        } else if (key == "--outline") {
            int outline = 0;
            if (!ParseInt(value, outline) || outline < 0 || outline > FontGen::kMaxOutline)
                return UsageError("the outline must be a whole number of pixels from 0 to " +
                                  std::to_string(FontGen::kMaxOutline) + ", not '" + value + "'");
            options.outline = outline;
        } else if (key == "--blank") {
            int blank = 0;
            // A negative number is refused here, because in Options a negative advance means the
            // font's own.
            if (!ParseInt(value, blank) || blank < 0)
                return UsageError("the blank advance must be a whole number of pixels, not '" + value + "'");
            options.blankAdvance = blank;
        } else if (key == "-t" || key == "--ttf") {
            if (value.empty()) return UsageError("empty font path");
            options.ttfPath = value;
        } else {
            // An empty face is kept and still sets hasFace, so "--face=" stores no name instead of
            // the family name.
            options.face = value;
            options.hasFace = true;
        }
    }
    // These checks come after the loop so the options may appear in any order.
    if (!haveDir) return UsageError("no output folder (--output-dir)");
    if (!haveName) return UsageError("no base name (--name)");

    std::string error;
    // Generate does the rendering and both file writes. Its message goes to stderr and the exit
    // status is 1, which keeps font failures apart from the 2 used for command-line errors.
    if (!FontGen::Generate(options, error)) {
        std::fprintf(stderr, "fontgen: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
