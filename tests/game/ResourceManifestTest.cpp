// The generated Resources folder against its manifest (game/content/
// resources.txt): every listed file is there under its exact name, every
// strip's picture is its grid of frames of the collision actor table's size,
// and the engine's own readers (image decoder, font metrics, wave reader,
// icon reader) accept the files. The per-pixel and per-sample analysis runs
// in resource_analysis.py (normal builds only); the sanitizer build decodes
// only a sample of the pictures here.

#include "Audio_SoundBuffer.h"
#include "Engine_FontMetrics.h"
#include "Game_CollisionActorTable.h"
#include "PAL_IconReader.h"
#include "PAL_ImageDecoder.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

#ifdef GAME_RESOURCE_SAMPLE_ONLY
constexpr std::size_t kDecodeEvery = 12;  // sanitizer build: a sample of the pictures
#else
constexpr std::size_t kDecodeEvery = 1;
#endif
constexpr std::uint32_t kStreamingThreshold = 262144;

struct StripLine {
    std::string name, family;
    int columns = 0, rows = 0, frames = 0;
    int width = 0, height = 0;  // a frame size of its own, when the line gives one
};
struct SoundLine {
    std::string path, family;
    bool looped = false;
};
struct Manifest {
    std::vector<StripLine> strips;
    std::vector<std::string> particles, fonts, skins;
    std::vector<SoundLine> sounds;
    std::string icon;
    int lines = 0;
};

// The lines the tests read; a line of another form fails the test that
// reads it, so a typo cannot hide a file from the checks.
Manifest ReadManifest(std::vector<std::string>& errors) {
    Manifest m;
    std::ifstream in(GAME_RESOURCES_MANIFEST);
    if (!in) errors.push_back(std::string("cannot open ") + GAME_RESOURCES_MANIFEST);
    const std::regex strip(R"re(strip\s+"([^"]+)"\s+(\d+)\s+(\d+)\s+(\d+)\s+([a-z]+)\s+[a-z0-9]+(\s+(\d+)x(\d+))?\s*(#.*)?)re");
    const std::regex named(R"re((particle|font|sound|jukebox|icon|skin)\s+"([^"]+)"\s*(.*))re");
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::smatch match;
        ++m.lines;
        if (std::regex_match(line, match, strip)) {
            m.strips.push_back({match[1], match[5], std::stoi(match[2]), std::stoi(match[3]), std::stoi(match[4]),
                                match[7].matched ? std::stoi(match[7]) : 0, match[8].matched ? std::stoi(match[8]) : 0});
        } else if (std::regex_match(line, match, named)) {
            const std::string kind = match[1], name = match[2], rest = match[3];
            if (kind == "particle") m.particles.push_back("ParticleSystems/" + name);
            if (kind == "font") m.fonts.push_back(name);
            if (kind == "sound") m.sounds.push_back({"Sounds/" + name, rest.substr(0, rest.find(' ')),
                                                     rest.find("loop") != std::string::npos});
            if (kind == "jukebox") m.sounds.push_back({"JukeBoxes/" + name, rest, true});
            if (kind == "icon") m.icon = name;
            if (kind == "skin") m.skins.push_back(name);
        } else {
            errors.push_back("malformed manifest line: " + line);
        }
    }
    return m;
}

const Manifest& TheManifest() {
    static std::vector<std::string> errors;
    static const Manifest manifest = ReadManifest(errors);
    for (const auto& e : errors) ADD_FAILURE() << e;
    return manifest;
}

std::string Resource(const std::string& relative) { return std::string(GAME_RESOURCES_DIR) + "/" + relative; }

// Whether the path exists with exactly this spelling: every component is
// looked up in its folder's listing, so a case difference is a miss.
bool ExistsExactly(const std::string& relative) {
    fs::path folder(GAME_RESOURCES_DIR);
    for (const auto& part : fs::path(relative)) {
        bool found = false;
        std::error_code error;
        for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
            if (it->path().filename() == part) {
                found = true;
                break;
            }
        if (!found) return false;
        folder /= part;
    }
    return true;
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Width and height from a PNG's IHDR; (0, 0) when it is not a PNG.
std::pair<int, int> PngSize(const std::vector<std::uint8_t>& bytes) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    if (bytes.size() < 24 || !std::equal(signature, signature + 8, bytes.begin()) ||
        std::string(bytes.begin() + 12, bytes.begin() + 16) != "IHDR")
        return {0, 0};
    auto be = [&](std::size_t at) {
        return static_cast<int>((bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3]);
    };
    return {be(16), be(20)};
}

// The first frame's rectangle of the first animation of this strip in the
// collision actor table (the frame size of its picture), and its frame count.
bool TableFrameSize(const std::string& strip, int& width, int& height, int& frames) {
    const auto& t = GameData::kCollisionActorTable;
    for (int a = 0; a < t.animationCount; ++a)
        if (strip == t.animations[a].strip) {
            const auto& r = t.frames[t.animations[a].firstFrame].rectangle;
            width = static_cast<int>(r.right - r.left);
            height = static_cast<int>(r.top - r.bottom);
            frames = t.animations[a].frameCount;
            return true;
        }
    return false;
}

TEST(ResourceManifest, ListsEveryKindOfFile) {
    const Manifest& m = TheManifest();
    EXPECT_EQ(m.strips.size(), 169u);
    EXPECT_EQ(m.particles.size(), 6u);
    EXPECT_EQ(m.fonts.size(), 7u);
    std::size_t effects = 0, looped = 0, jukebox = 0;
    for (const auto& s : m.sounds) {
        effects += !s.looped;
        looped += s.looped;
        jukebox += s.path.rfind("JukeBoxes/", 0) == 0;
    }
    EXPECT_EQ(effects, 107u);  // with the two music files: the 109 named sounds
    EXPECT_EQ(looped, 17u);    // music 2, story room 1, levels 9, jukebox 5
    EXPECT_EQ(jukebox, 5u);
    EXPECT_EQ(m.icon, "GameIcon/GameIcon.ico");
    EXPECT_FALSE(m.skins.empty());
}

TEST(ResourceManifest, EveryFileExistsUnderItsExactName) {
    const Manifest& m = TheManifest();
    std::vector<std::string> paths = m.particles;
    for (const auto& s : m.strips) paths.push_back("Animations/" + s.name + ".png");
    for (const auto& f : m.fonts) {
        paths.push_back("Fonts/" + f + "/" + f + ".png");
        paths.push_back("Fonts/" + f + "/" + f + ".fbf");
    }
    for (const auto& s : m.sounds) paths.push_back(s.path);
    for (const auto& s : m.skins) paths.push_back(s);
    paths.push_back(m.icon);
    for (const auto& p : paths) EXPECT_TRUE(ExistsExactly(p)) << p;
    // And a spelling that differs only in case is not found.
    EXPECT_FALSE(ExistsExactly("Animations/Shadow.png"));
    EXPECT_FALSE(ExistsExactly("JukeBoxes/level1/06 - Rain Medium On Porch And Plants With Distant Traffic.wav"));
}

// Every strip: a PNG of its grid of frames, each frame the actor table's
// size (or the one its line gives), at most 4096 pixels a side; the
// engine's decoder reads it.
TEST(ResourceManifest, StripsAreTheirGridOfTableSizedFrames) {
    const Manifest& m = TheManifest();
    for (std::size_t i = 0; i < m.strips.size(); ++i) {
        const StripLine& s = m.strips[i];
        SCOPED_TRACE(s.name);
        int w = 0, h = 0, frames = 0;
        ASSERT_TRUE(TableFrameSize(s.name, w, h, frames)) << "no actor animation uses the strip";
        EXPECT_EQ(s.frames, frames);
        if (s.width > 0) {
            w = s.width;
            h = s.height;
        }
        const auto bytes = ReadFile(Resource("Animations/" + s.name + ".png"));
        const auto [width, height] = PngSize(bytes);
        EXPECT_EQ(width, s.columns * w);
        EXPECT_EQ(height, s.rows * h);
        EXPECT_LE(width, 4096);
        EXPECT_LE(height, 4096);
        if (i % kDecodeEvery == 0 || s.family == "special") {
            PAL::RgbaImage image;
            ASSERT_TRUE(PAL::DecodeImage(bytes.data(), bytes.size(), PAL::kTextureImageLimits, image));
            EXPECT_EQ(image.width, width);
            EXPECT_EQ(image.height, height);
            // The flat pictures: INVTRIGGER clear, BLACK, WHITE and WHITEOVERLAY opaque.
            if (s.name == "INVTRIGGER" || s.name == "BLACK" || s.name == "WHITE" || s.name == "WHITEOVERLAY") {
                const std::uint8_t alpha = s.name == "INVTRIGGER" ? 0 : 255;
                std::size_t wrong = 0;
                for (std::size_t p = 3; p < image.rgba.size(); p += 4) wrong += image.rgba[p] != alpha;
                EXPECT_EQ(wrong, 0u);
            }
        }
    }
}

// Both ways: every strip an actor animation names has its manifest line.
TEST(ResourceManifest, ListsEveryStripOfTheActorTable) {
    std::set<std::string> listed;
    for (const auto& s : TheManifest().strips) listed.insert(s.name);
    const auto& t = GameData::kCollisionActorTable;
    for (int a = 0; a < t.animationCount; ++a) EXPECT_TRUE(listed.count(t.animations[a].strip)) << t.animations[a].strip;
}

TEST(ResourceManifest, LaddersHaveTheirClimbSizes) {
    const std::pair<const char*, std::pair<int, int>> ladders[] = {
        {"LADDER", {50, 50}},   {"LADDER3", {50, 150}},   {"LADDER2", {50, 100}},
        {"LADDER9", {50, 450}}, {"LADDER2X", {100, 50}}, {"LADDER2X10", {100, 500}}};
    for (const auto& [name, size] : ladders) {
        const auto bytes = ReadFile(Resource(std::string("Animations/") + name + ".png"));
        EXPECT_EQ(PngSize(bytes), size) << name;
    }
}

TEST(ResourceManifest, ParticleTexturesAndTheIconDecode) {
    const Manifest& m = TheManifest();
    for (const auto& p : m.particles) {
        const auto bytes = ReadFile(Resource(p));
        PAL::RgbaImage image;
        EXPECT_TRUE(PAL::DecodeImage(bytes.data(), bytes.size(), PAL::kTextureImageLimits, image)) << p;
        EXPECT_LE(std::max(image.width, image.height), 4096) << p;
    }
    // Four PNG entries, 16, 32, 48 and 256 (stored as 0) pixels a side.
    const auto ico = ReadFile(Resource(m.icon));
    ASSERT_GE(ico.size(), 6u + 4u * 16u);
    EXPECT_EQ(ico[4] | (ico[5] << 8), 4);
    std::set<int> sides;
    for (std::size_t e = 0; e < 4; ++e) {
        const std::uint8_t* entry = ico.data() + 6 + 16 * e;
        sides.insert(entry[0] == 0 ? 256 : entry[0]);
        const std::size_t offset = entry[12] | (entry[13] << 8) | (entry[14] << 16) | (std::size_t(entry[15]) << 24);
        ASSERT_LT(offset + 8, ico.size());
        EXPECT_EQ(std::string(ico.begin() + static_cast<long>(offset) + 1, ico.begin() + static_cast<long>(offset) + 4),
                  "PNG");
    }
    EXPECT_EQ(sides, (std::set<int>{16, 32, 48, 256}));
    PAL::IconImage icon;
    ASSERT_TRUE(PAL::LoadIcon(Resource(m.icon).c_str(), &icon));
    EXPECT_EQ(icon.width, 256);
    EXPECT_EQ(icon.height, 256);
    // The face is drawn, not empty: opaque in the middle, clear in a corner.
    EXPECT_EQ(icon.rgba[(128 * 256 + 128) * 4 + 3], 255);
    EXPECT_EQ(icon.rgba[3], 0);
}

// Every font parses with the engine's reader and holds the printable ASCII
// characters the game's texts use.
TEST(ResourceManifest, FontsParseAndHoldPrintableAscii) {
    for (const auto& f : TheManifest().fonts) {
        SCOPED_TRACE(f);
        Engine::FontMetrics metrics;
        ASSERT_TRUE(metrics.Load(Resource("Fonts/" + f + "/" + f + ".fbf").c_str()));
        EXPECT_GT(metrics.GetCellSize(), 0);
        for (int code = 33; code <= 126; ++code) {
            EXPECT_GT(metrics.GetGlyph(code).g2, 0) << "advance of " << code;
            EXPECT_GT(metrics.GetGlyph(code).g1, 0) << "width of " << code;
        }
        EXPECT_GT(metrics.GetGlyph(' ').g2, 0);
        const auto bytes = ReadFile(Resource("Fonts/" + f + "/" + f + ".png"));
        const auto [width, height] = PngSize(bytes);
        EXPECT_GE(width, 10 * metrics.GetCellSize());
        EXPECT_GT(height, 0);
    }
}

// Every sound: a 16-bit mono PCM wave the engine's reader opens; effects
// small enough to be decoded whole, looped sounds large enough to stream.
TEST(ResourceManifest, SoundsAreMonoPcmWavesOfTheirKind) {
    for (const auto& s : TheManifest().sounds) {
        SCOPED_TRACE(s.path);
        Audio::SoundBuffer buffer;
        ASSERT_EQ(buffer.Open(Core::String(Resource(s.path).c_str())), 0);
        EXPECT_EQ(buffer.GetChannels(), 1);
        EXPECT_EQ(buffer.GetBitsPerSample(), 16);
        EXPECT_EQ(buffer.GetSampleRate(), 22050);
        if (s.looped)
            EXPECT_GT(buffer.GetDataSize(), kStreamingThreshold);
        else
            EXPECT_LE(buffer.GetDataSize(), kStreamingThreshold);
        const double seconds = buffer.GetDataSize() / 44100.0;
        EXPECT_GE(seconds, s.looped ? 8.0 : 0.1);
        EXPECT_LE(seconds, s.looped ? 20.0 : 3.0);
        buffer.CloseFile();
    }
}

}  // namespace
