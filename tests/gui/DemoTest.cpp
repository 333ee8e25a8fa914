// The GUI demo under Xvfb: its last frame shows both forms (the active one
// in the active colour, the other in the inactive one), the checked radio
// button and the cursor on the active form's button.

#ifdef ENGINE_GUIDEMO_PATH

#include "TestFiles.h"

#include <stb_image.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>

namespace {

using Rgb = std::array<int, 3>;

TEST(GuiDemo, FrameShowsFormsRadioAndCursor) {
    TestSupport::TempFolder folder("guidemo");
    const std::string png = folder / "demo.png";
    const std::string command = std::string("'") + ENGINE_GUIDEMO_PATH + "' --frames 5 --screenshot '" + png + "'";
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
    stbi_image_free(pixels);
}

}  // namespace

#endif
