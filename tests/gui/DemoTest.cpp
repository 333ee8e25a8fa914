// The GUI demo under Xvfb: its last frame shows both forms (the active one
// in the active colour, the other in the inactive one), the checked radio
// button and the cursor on the active form's button. The tools report a
// write that fails.

#ifdef ENGINE_GUIDEMO_PATH

#include "TestFiles.h"
#include "BuildPaths.h"

#include <stb_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

namespace {

using Rgb = std::array<int, 3>;

TEST(GuiDemo, FrameShowsFormsRadioAndCursor) {
    TestSupport::TempFolder folder("guidemo");
    const std::string png = folder / "demo.png";
    const std::string command = std::string("'") + ENGINE_GUIDEMO_PATH + "' --scripted --frames 5 --screenshot '" + png + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    int width = 0, height = 0, channels = 0;
    unsigned char* pixels = stbi_load(png.c_str(), &width, &height, &channels, 3);
    ASSERT_TRUE(pixels);
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // (x, y) in window coordinates, y up.
    auto at = [&](int x, int y) {
        const unsigned char* p = pixels + (static_cast<std::size_t>(height - 1 - y) * width + x) * 3;
        return Rgb{p[0], p[1], p[2]};
    };
    const Rgb active = at(560, 264);    // "Welcome" caption, right of its text
    const Rgb inactive = at(240, 344);  // "Settings" caption
    EXPECT_LT(active[0], 40);
    EXPECT_GT(active[2], 180);
    EXPECT_GT(inactive[0], 90);
    EXPECT_LT(inactive[0], 160);
    EXPECT_GT(inactive[2], 170);
    const Rgb checkedDot = at(64, 254);
    const Rgb uncheckedCentre = at(64, 284);
    for (int c = 0; c < 3; ++c) {
        EXPECT_LT(checkedDot[c], 100) << c;
        EXPECT_GT(uncheckedCentre[c], 200) << c;
    }
    const Rgb cursorTip = at(400, 189);
    for (int c = 0; c < 3; ++c) EXPECT_LT(cursorTip[c], 40) << c;

    auto isText = [&](int x, int y) {
        const Rgb p = at(x, y);
        return std::max({p[0], p[1], p[2]}) < 90;
    };
    // Each radio button has its label on its right.
    for (int i = 0; i < 3; ++i) {
        int dark = 0;
        for (int y = 273 - 30 * i; y < 297 - 30 * i; ++y)
            for (int x = 80; x < 200; ++x) dark += isText(x, y) ? 1 : 0;
        EXPECT_GT(dark, 20) << "label " << i;
    }
    // Each button's text lies wholly inside the skin's centre: no text row
    // touches the centre's top or bottom edge (where a cut would leave it).
    struct Button {
        const char* name;
        int x, y, width;  // bottom-left corner in window pixels
    };
    for (const Button& b : {Button{"Apply", 168, 168, 90}, Button{"Quit", 488, 178, 100}}) {
        int top = b.y + 4;
        while (top < b.y + 80 && std::max({at(b.x + 6, top)[0], at(b.x + 6, top)[1], at(b.x + 6, top)[2]}) > 180)
            ++top;
        const int centreBottom = b.y + 4, centreTop = top - 4;
        int lowest = -1, highest = -1;
        for (int y = centreBottom; y <= centreTop; ++y)
            for (int x = b.x + 8; x < b.x + b.width - 8; ++x)
                if (isText(x, y)) {
                    if (lowest < 0) lowest = y;
                    highest = y;
                }
        ASSERT_GE(lowest, 0) << b.name << ": no text";
        EXPECT_GT(lowest, centreBottom) << b.name;
        EXPECT_LT(highest, centreTop) << b.name;
    }
    stbi_image_free(pixels);
}

// Runs a shell command; its exit status and what it printed (both streams).
int RunTool(const std::string& command, std::string& output) {
    std::FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return -1;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe)) output += buffer;
    const int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A write into a file that takes no bytes (a link to /dev/full) fails the
// tool with a message that names the file.
TEST(GuiTools, FailedWritesFailTheToolAndNameTheFile) {
    if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
    TestSupport::TempFolder folder("tools");
    const std::string resources = folder / "Resources";
    const std::string skin = resources + "/Skins/DefaultButtonSkin/DefaultButtonSkin";
    const std::string skingen = std::string("'") + ENGINE_SKINGEN_PATH + "' -o '" + resources + "'";
    struct Case {
        const char* what;
        std::string link;  // made a link to /dev/full first, when set
        std::string command;
        std::string named;
    };
    const Case cases[] = {
        {"skin frame file", skin + ".gui", skingen, skin + ".gui"},
        {"skin atlas", skin + ".png", skingen, skin + ".png"},
        {"cursor", resources + "/Cursors/Arrow.png", skingen, resources + "/Cursors/Arrow.png"},
        {"demo screenshot", "", std::string("'") + ENGINE_GUIDEMO_PATH + "' --frames 1 --screenshot /dev/full",
         "/dev/full"},
    };
    for (const Case& c : cases) {
        std::filesystem::remove_all(resources);
        if (!c.link.empty()) {
            std::filesystem::create_directories(std::filesystem::path(c.link).parent_path());
            std::filesystem::create_symlink("/dev/full", c.link);
        }
        std::string output;
        EXPECT_EQ(RunTool(c.command, output), 1) << c.what << ": " << output;
        EXPECT_NE(output.find(c.named), std::string::npos) << c.what << ": " << output;
    }
    std::string output;
    std::filesystem::remove_all(resources);
    EXPECT_EQ(RunTool(skingen, output), 0) << output;
}

}  // namespace

#endif
