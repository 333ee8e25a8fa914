// What a player sees of the levels' content at 1280 x 768, read back: every
// text lies inside the view, and every text the game shows stands out from
// what is behind it; the skip prompt's RETURN key picture fills the blanks
// between its words, and its last two words stand apart like in every other
// font; the ending's copyright picture stands clear of its line's letters;
// the option menu's veil dims the paused game, which stays visible through
// it.

#include "ContentTestSupport.h"
#include "Engine_Text.h"
#include "Kivo_Sprite.h"
#include "Kivo_StateMachine.h"
#include "Kivo_Text.h"
#include "Renderer_IRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

using ContentTest::ContentGame;

namespace {

constexpr int kWidth = 1280, kHeight = 768;

// Texts the game never shows: placeholders and read-outs no code looks up,
// the story page's empty line, and the chapter captions the level flow and
// level 1 keep hidden.
const std::set<std::string> kNeverShown = {"myText",      "myText2",       "text0",          "storyText",
                                           "chapterText", "thank0",        "frameRateText",  "yMoveText",
                                           "xMoveText",   "collidingText", "isClimbingText"};
// Texts shown only over the black cover of a fade.
const std::set<std::string> kOverTheCover = {"restartText", "last"};

struct Box {
    int left = 0, bottom = 0, right = 0, top = 0;  // pixels, row 0 at the bottom, right and top excluded
    bool Overlaps(const Box& o) const { return left < o.right && o.left < right && bottom < o.top && o.bottom < top; }
};

// The text's glyph quads in window pixels (HUD texts: (0, 0) is the
// window's centre, one unit one pixel).
bool ScreenBox(Kivo::Text& text, Box& box) {
    Engine::Text& node = *text.GetEngineText();
    Math::Point2D min, max;
    if (!node.BuildMesh() || !node.GetExtent(min, max)) return false;
    const float x = text.GetPositionX() + kWidth / 2.0f, y = text.GetPosition().y + kHeight / 2.0f;
    box.left = static_cast<int>(std::floor(x + min.x * text.GetScaleX()));
    box.right = static_cast<int>(std::ceil(x + max.x * text.GetScaleX()));
    box.bottom = static_cast<int>(std::floor(y + min.y * text.GetScaleY()));
    box.top = static_cast<int>(std::ceil(y + max.y * text.GetScaleY()));
    return true;
}

using Frame = std::vector<std::uint8_t>;

std::string StateName(MyGame& game) {
    if (!game.optionMenuSM) return "";
    const auto* state = game.optionMenuSM->GetState(game.optionMenuSM->GetCurrent());
    return state ? state->GetName().ToStdString() : "";
}

float Luminance(const Frame& f, int x, int y) {
    const std::size_t i = (static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)) * 3u;
    return (0.2126f * f[i] + 0.7152f * f[i + 1] + 0.0722f * f[i + 2]) / 255.0f;
}

// How the text's pixels stand out from what was behind them: the pixels it
// changes, and those whose brightness it changes by 0.35 or more (a white
// glyph on sand changes them by about 0.2, a dark rim by the sand's
// brightness); a readable text has some of those for every letter.
struct Contrast {
    int changed = 0, strong = 0;
};

Contrast Measure(const Frame& without, const Frame& with, const Box& box) {
    Contrast c;
    for (int y = std::max(box.bottom, 0); y < std::min(box.top, kHeight); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, kWidth); ++x) {
            const float d = std::fabs(Luminance(with, x, y) - Luminance(without, x, y));
            if (d >= 0.03f) ++c.changed;
            if (d >= 0.35f) ++c.strong;
        }
    return c;
}

class ScreenGame : public ContentGame {
public:
    explicit ScreenGame() : ContentGame(GameContent::GameContentTables(), 0, {}, nullptr, {kWidth, kHeight, 60, 0, false, false}) {}

    std::vector<Kivo::Text*> Texts() {
        std::vector<Kivo::Text*> texts;
        for (std::uint32_t layer = 0; layer < Level()->GetLayersCount(); ++layer)
            for (Kivo::GameObject* object : ContentTest::LayerObjects(*Level(), layer))
                if (auto* text = dynamic_cast<Kivo::Text*>(object)) texts.push_back(text);
        return texts;
    }
    Frame Draw() {
        Step(2);
        return Game().GetRenderer()->ReadPixels();
    }
    // What is drawn with `object` shown at full opacity, which is hidden
    // again after.
    Frame DrawWith(Kivo::GameObject& object) {
        object.SetVisible(true);
        object.SetOpacity(1.0f);
        Frame frame = Draw();
        object.SetVisible(false);
        return frame;
    }
    // The level's covers out of the way, the texts hidden.
    void Clear(const std::vector<Kivo::Text*>& texts) {
        for (const char* cover : {"blackLoad", "whiteLoad", "whiteScreen"})
            if (auto* sprite = Find<Kivo::Sprite>(cover)) sprite->SetVisible(false);
        for (Kivo::Text* text : texts) text->SetVisible(false);
        if (auto* key = Find<Kivo::Sprite>("enterkey")) key->SetVisible(false);
    }
    // A flat full-view picture right behind the HUD's texts (null: none).
    bool Backdrop(const char* cover) {
        if (!cover) return true;
        auto* sprite = Find<Kivo::Sprite>(cover);
        if (!sprite) return false;
        sprite->SetVisible(true);
        sprite->SetOpacity(1.0f);
        sprite->SetZOrder(-0.5f);
        return true;
    }
};

// Every text of every level inside the view; every text the game shows,
// over the level's own picture and over a black and a white picture (the
// skip prompt and the credits pass over every backdrop of their level, light
// and dark; the fades' texts over the black cover only), changes enough of
// its pixels strongly. Texts that share no pixels are drawn together.
TEST(ContentScreens, EveryTextFitsTheViewAndStandsOutFromWhatIsBehindIt) {
    ScreenGame game;
    int checked = 0;
    for (std::uint32_t level = 0; level <= 10; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        if (level != 0) game.SwitchLevel(level);
        game.Step(2);
        const std::vector<Kivo::Text*> texts = game.Texts();
        struct Shown {
            Kivo::Text* text;
            Box box;
        };
        std::vector<Shown> shown;
        for (Kivo::Text* text : texts) {
            const std::string name = text->GetName().ToStdString();
            SCOPED_TRACE(name);
            Box box;
            if (!ScreenBox(*text, box)) continue;  // blanks only, or empty
            if (text->IsHUDObject()) {
                EXPECT_GE(box.left, 0);
                EXPECT_LE(box.right, kWidth);
                EXPECT_GE(box.bottom, 0);
                EXPECT_LE(box.top, kHeight);
            }
            if (kNeverShown.count(name)) continue;
            EXPECT_TRUE(text->IsHUDObject()) << "a shown text in the world: place it on the screen to check it";
            shown.push_back({text, box});
        }
        // Groups of texts whose boxes do not overlap.
        std::vector<std::vector<Shown>> groups;
        for (const Shown& s : shown) {
            auto fits = std::find_if(groups.begin(), groups.end(), [&](const std::vector<Shown>& g) {
                return std::none_of(g.begin(), g.end(), [&](const Shown& o) { return o.box.Overlaps(s.box); });
            });
            if (fits != groups.end())
                fits->push_back(s);
            else
                groups.push_back({s});
        }
        for (const char* backdrop : {static_cast<const char*>(nullptr), "blackLoad", "whiteLoad"}) {
            SCOPED_TRACE(backdrop ? backdrop : "the level's picture");
            game.Clear(texts);
            if (!game.Backdrop(backdrop)) continue;
            const Frame without = game.Draw();
            ASSERT_EQ(without.size(), static_cast<std::size_t>(kWidth * kHeight * 3));
            for (const auto& group : groups) {
                std::vector<const Shown*> judged;
                for (const Shown& s : group) {
                    const std::string name = s.text->GetName().ToStdString();
                    const bool overCover = kOverTheCover.count(name) > 0;
                    if (overCover && (!backdrop || std::string(backdrop) != "blackLoad")) continue;
                    s.text->SetVisible(true);
                    s.text->SetOpacity(1.0f);
                    judged.push_back(&s);
                }
                if (judged.empty()) continue;
                const Frame with = game.Draw();
                for (const Shown* s : judged) {
                    SCOPED_TRACE(s->text->GetName().ToStdString());
                    const Contrast c = Measure(without, with, s->box);
                    const std::string words = s->text->GetText().ToStdString();
                    const auto letters = std::count_if(words.begin(), words.end(), [](char ch) { return ch > ' '; });
                    EXPECT_GE(c.strong, 15 * letters)
                        << c.strong << " pixels stand out (" << c.changed << " changed) for " << letters << " letters";
                    s->text->SetVisible(false);
                    ++checked;
                }
            }
        }
    }
    EXPECT_GT(checked, 40);
}

// The pixels a picture changes over the black picture `black`, inside `box`.
struct Ink {
    Box box;
    std::vector<bool> on = std::vector<bool>(static_cast<std::size_t>(kWidth) * kHeight, false);
    bool At(int x, int y) const { return on[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)]; }
    bool Column(int x) const {
        for (int y = std::max(box.bottom, 0); y < std::min(box.top, kHeight); ++y)
            if (At(x, y)) return true;
        return false;
    }
    // The first and the last column drawn on (first > last: none).
    std::pair<int, int> Columns() const {
        int first = std::max(box.left, 0), last = std::min(box.right, kWidth) - 1;
        while (first <= last && !Column(first)) ++first;
        while (last >= first && !Column(last)) --last;
        return {first, last};
    }
};

Ink Inked(const Frame& f, const Frame& black, const Box& box) {
    Ink ink;
    ink.box = box;
    for (int y = std::max(box.bottom, 0); y < std::min(box.top, kHeight); ++y)
        for (int x = std::max(box.left, 0); x < std::min(box.right, kWidth); ++x)
            ink.on[static_cast<std::size_t>(y) * kWidth + static_cast<std::size_t>(x)] =
                std::fabs(Luminance(f, x, y) - Luminance(black, x, y)) >= 0.1f;
    return ink;
}

// The widest run of blank columns in [from, to), as [left, right).
std::pair<int, int> WidestGap(const Ink& ink, int from, int to) {
    std::pair<int, int> widest{from, from};
    for (int x = from; x < to;) {
        int end = x;
        while (end < to && !ink.Column(end)) ++end;
        if (end - x > widest.second - widest.first) widest = {x, end};
        x = std::max(end, x + 1);
    }
    return widest;
}

// The skip prompt of level 1 and level 9: the RETURN key picture lies in the
// gap the prompt's blanks leave between "Press" and "to skip", touching
// neither word, and fills most of it (read back over a black picture).
TEST(ContentScreens, TheSkipPromptsKeyFillsTheGapBetweenItsWords) {
    ScreenGame game;
    for (const std::uint32_t level : {1u, 9u}) {
        SCOPED_TRACE("level " + std::to_string(level));
        game.SwitchLevel(level);
        game.Step(2);
        auto* text = game.Find<Kivo::Text>("skipText");
        auto* key = game.Find<Kivo::Sprite>("enterkey");
        ASSERT_NE(text, nullptr);
        ASSERT_NE(key, nullptr);
        Box box;
        ASSERT_TRUE(ScreenBox(*text, box));
        game.Clear(game.Texts());
        ASSERT_TRUE(game.Backdrop("blackLoad"));
        const Frame black = game.Draw();
        const Frame words = game.DrawWith(*text);
        key->SetCurrentFrameIndex(0, true);
        const Frame keyOnly = game.DrawWith(*key);
        // Columns of the text's rows that each picture draws on.
        const Box rows{0, box.bottom, kWidth, box.top};
        const Ink letters = Inked(words, black, rows), keyInk = Inked(keyOnly, black, rows);
        // The widest run of blank columns between the first and last letter.
        const auto [first, last] = letters.Columns();
        ASSERT_LT(first, last) << "the words are not drawn";
        const auto [gapLeft, gapRight] = WidestGap(letters, first, last);
        const auto [keyLeft, keyLast] = keyInk.Columns();
        const int keyRight = keyLast + 1;
        ASSERT_LT(keyLeft, keyRight) << "the key is not drawn in the text's rows";
        EXPECT_GE(keyLeft, gapLeft) << "the key covers \"Press\"";
        EXPECT_LE(keyRight, gapRight) << "the key covers \"to skip\"";
        EXPECT_GE(keyRight - keyLeft, (gapRight - gapLeft) * 3 / 4)
            << "a key of " << keyRight - keyLeft << " pixels in a gap of " << gapRight - gapLeft;
    }
}

// The blank between "to" and "skip" in the skip prompt is a word gap like
// the one every other font of the levels' texts leaves there: as wide for
// the letters' height (read back over a black picture; the prompt's own
// gap, in level 1 and level 9, against "to skip" written in each other font
// at the same place).
TEST(ContentScreens, TheSkipPromptsWordsStandApartLikeInTheOtherFonts) {
    ScreenGame game;
    // The widest blank between the letters of "to skip" for the height of
    // those letters; in the prompt, "to skip" follows the key's gap, the
    // widest of the whole text.
    const auto wordGap = [&](Kivo::Text& text, bool prompt) {
        Box box;
        EXPECT_TRUE(ScreenBox(text, box));
        game.Clear(game.Texts());
        EXPECT_TRUE(game.Backdrop("blackLoad"));
        const Frame black = game.Draw();
        const Ink ink = Inked(game.DrawWith(text), black, box);
        auto [first, last] = ink.Columns();
        if (prompt) first = WidestGap(ink, first, last).second;
        const auto [gapLeft, gapRight] = WidestGap(ink, first, last);
        int bottom = kHeight, top = -1;
        for (int y = std::max(box.bottom, 0); y < std::min(box.top, kHeight); ++y)
            for (int x = first; x <= last; ++x)
                if (ink.At(x, y)) bottom = std::min(bottom, y), top = std::max(top, y);
        EXPECT_LT(bottom, top) << "the words are not drawn";
        return static_cast<float>(gapRight - gapLeft) / static_cast<float>(std::max(top - bottom + 1, 1));
    };
    game.SwitchLevel(1);
    game.Step(2);
    auto* text = game.Find<Kivo::Text>("skipText");
    ASSERT_NE(text, nullptr);
    const std::string prompt = text->GetText().ToStdString();
    float others = 1e9f;
    for (const char* font : {"lastfont", "Cogsley Font", "Cogsley 2", "StoryFont", "Chapter Fonts"}) {
        SCOPED_TRACE(font);
        text->SetFont(Kivo::Text::GetFontPath(Core::String(font)));
        text->SetText(Core::String("to skip"));
        const float gap = wordGap(*text, false);
        EXPECT_GT(gap, 0.2f) << "no word gap to compare with";
        others = std::min(others, gap);
    }
    for (const std::uint32_t level : {1u, 9u}) {
        SCOPED_TRACE("level " + std::to_string(level));
        game.SwitchLevel(level);
        game.Step(2);
        text = game.Find<Kivo::Text>("skipText");
        ASSERT_NE(text, nullptr);
        ASSERT_EQ(text->GetText().ToStdString(), prompt);
        const float gap = wordGap(*text, true);
        EXPECT_GE(gap, 0.8f * others) << "\"to skip\" leaves " << gap << " of its letters' height between its words, "
                                     << "the other fonts at least " << others;
    }
}

// The ending's copyright line and its small picture, both shown over the
// black cover: the picture stands in the line, clear of every letter by
// 2 pixels at least.
TEST(ContentScreens, TheCopyrightPictureStandsClearOfTheLinesLetters) {
    ScreenGame game;
    game.SwitchLevel(9);
    game.Step(2);
    auto* line = game.Find<Kivo::Text>("last");
    auto* picture = game.Find<Kivo::Sprite>("copyright");
    ASSERT_NE(line, nullptr);
    ASSERT_NE(picture, nullptr);
    game.Clear(game.Texts());
    picture->SetVisible(false);
    ASSERT_TRUE(game.Backdrop("blackLoad"));
    const Frame black = game.Draw();
    const Frame letters = game.DrawWith(*line), mark = game.DrawWith(*picture);
    const Box view{0, 0, kWidth, kHeight};
    const Ink letterInk = Inked(letters, black, view), markInk = Inked(mark, black, view);
    Box drawn{kWidth, kHeight, -1, -1};
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x)
            if (markInk.At(x, y)) {
                drawn.left = std::min(drawn.left, x), drawn.right = std::max(drawn.right, x + 1);
                drawn.bottom = std::min(drawn.bottom, y), drawn.top = std::max(drawn.top, y + 1);
            }
    ASSERT_LT(drawn.left, drawn.right) << "the picture is not drawn";
    Box lineBox;
    ASSERT_TRUE(ScreenBox(*line, lineBox));
    const int middle = (drawn.bottom + drawn.top) / 2;
    EXPECT_TRUE(middle >= lineBox.bottom && middle < lineBox.top) << "the picture is not in the line";
    constexpr int kClear = 2;
    int touched = 0;
    for (int y = std::max(drawn.bottom - kClear, 0); y < std::min(drawn.top + kClear, kHeight); ++y)
        for (int x = std::max(drawn.left - kClear, 0); x < std::min(drawn.right + kClear, kWidth); ++x)
            touched += letterInk.At(x, y) ? 1 : 0;
    EXPECT_EQ(touched, 0) << "letters' pixels around the picture at (" << drawn.left << ", " << drawn.bottom
                          << ") to (" << drawn.right << ", " << drawn.top << ")";
}

// The veil between the paused game and the option menu: outside the menu's
// panel the level stays visible, darker, its picture's detail kept.
TEST(ContentScreens, TheOptionMenusVeilDimsThePausedGame) {
    ScreenGame game;
    game.SwitchLevel(2);
    game.Step(2);
    game.Clear(game.Texts());
    const Frame open = game.Draw();
    MyGame& my = game.Game();
    my.inPlayableLevel = true;
    my.menuOpen = true;
    for (int i = 0; i < 60 && StateName(my) != "VOLUME"; ++i) game.Step();
    ASSERT_EQ(StateName(my), "VOLUME");
    ASSERT_GE(game.Find<Kivo::Sprite>("greyOverlay")->GetOpacity(), 1.0f);
    const Frame veiled = game.Draw();
    // The strips left and right of the 800 x 600 panel.
    struct Stats {
        double mean = 0, spread = 0;
    };
    const auto stats = [](const Frame& f) {
        std::vector<float> values;
        for (const int x0 : {16, 1064})
            for (int y = 100; y < kHeight - 100; y += 2)
                for (int x = x0; x < x0 + 200; x += 2) values.push_back(Luminance(f, x, y));
        Stats s;
        for (const float v : values) s.mean += v;
        s.mean /= static_cast<double>(values.size());
        for (const float v : values) s.spread += (v - s.mean) * (v - s.mean);
        s.spread = std::sqrt(s.spread / static_cast<double>(values.size()));
        return s;
    };
    const Stats before = stats(open), after = stats(veiled);
    ASSERT_GT(before.spread, 0.02) << "the level's picture has no detail to see";
    EXPECT_LT(after.mean, before.mean * 0.8) << "the game is not dimmed";
    EXPECT_GT(after.spread, before.spread * 0.25) << "the game does not show through the veil";
}

}  // namespace
