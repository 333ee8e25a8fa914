// Forms, buttons and radio buttons over scripted input in a real window:
// form geometry, dragging, blinking and closing; the button's states, looks
// and text placement; radio groups.

#include "Core_MemoryFile.h"
#include "GLTestSupport.h"
#include "GuiTestSupport.h"
#include "Gui_Button.h"
#include "Gui_Form.h"
#include "Gui_RadioButton.h"
#include "HudTestSupport.h"
#include "Input_Keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using GUI::Button;
using GUI::Control;
using GUI::Form;
using GUI::RadioButton;

// Drains the log with Take and returns how many entries were pending, so each call counts only the
// events raised since the previous drain.
std::size_t Events(GuiTest::EventLog& log) { return log.Take().size(); }

// Compares all four channels with exact ==, so a colour matches only when it is the very constant,
// not a nearby blend.
bool Same(const Math::Color& a, const Math::Color& b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

// Counts OnClosing calls, so the close test can check that a click on the close button followed by
// an explicit Close() raises the closing notification once, not twice.
class CountingForm : public Form {
public:
    void OnClosing() override { ++closings; }
    int closings = 0;
};

class WidgetTest : public ::testing::Test {
protected:
    // Every test stops here if the resource tree did not load, before any form or skin is built
    // from it.
    void SetUp() override { ASSERT_TRUE(tree.Ok()); }
    void Click(float x, float y) { f.Click(x, y); }
    GuiTest::ResourceTree tree;
    RendererTest::GLWindow window{640, 480};
    GuiTest::HudFixture f;
};

TEST_F(WidgetTest, FormGeometry) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    EXPECT_EQ(form->GetWidth(), 256);
    EXPECT_EQ(form->GetHeight(), 256);
    // The client area is the form inset by 8 on the left, right and bottom (256 - 2 × 8 = 240
    // wide), topped at 8 + 216 = 224, where the caption image starts.
    EXPECT_TRUE(form->GetClientRectangle() == GUI::NRectangle(8, 8, 240, 216));
    const Button& close = *form->GetCloseButton();
    EXPECT_TRUE(close.GetRectangle() == GUI::NRectangle(234, 234, 20, 20));
    EXPECT_TRUE(form->GetCaptionImage()->GetPosition().y == 224);
    EXPECT_EQ(form->GetLeftImage()->GetHeight(), 216);
    EXPECT_EQ(form->GetSkin(), "");
    struct Case {
        float caption, side;
    };
    // Whatever side the caption height gives the close button, its right and top edges stay at
    // 254, two pixels inside the 256 square. The last case leaves the side at 2, so the button's
    // left edge sits at 254 - 2 = 252.
    for (const Case c : {Case{10, 8}, Case{50, 20}, Case{3, 2}}) {
        form->SetCaptionHeight(c.caption);
        EXPECT_EQ(close.GetWidth(), c.side) << c.caption;
        EXPECT_EQ(close.GetRectangle().GetRight(), 254) << c.caption;
        EXPECT_EQ(close.GetRectangle().GetTop(), 254) << c.caption;
    }
    form->SetPosition({100, 50});
    EXPECT_EQ(form->GetBottomImage()->GetPosition().x, 100);
    // The button's skin follows it to its absolute place.
    EXPECT_EQ(close.GetRectangle().x, 100 + 8 + 244);
    EXPECT_EQ(close.GetSkinImage()->GetPosition().x, close.GetRectangle().x);
    EXPECT_EQ(close.GetSkinImage()->GetPosition().y, close.GetRectangle().y);
}

TEST_F(WidgetTest, FormDragsByItsCaptionOnly) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    f.hud->AddForm(form);
    struct Case {
        const char* what;
        float x, y;
        bool drags;
    };
    // The caption point lies in the caption band (y 224 to 256). The client point lies inside the
    // client rectangle. The close point lies inside the close button.
    const Case cases[] = {{"caption", 100, 240, true}, {"client area", 100, 100, false}, {"close button", 244, 244, false}};
    for (const Case& c : cases) {
        // Each case starts from the origin, so the expected position is exactly the pointer's
        // offset.
        form->SetPosition({0, 0});
        f.MoveTo(c.x, c.y);
        f.input.Press(0);
        f.Frame();
        f.input.mouse = {c.x + 30, c.y - 20};
        f.Frame();
        f.Frame();
        f.input.Release(0);
        f.Frame();
        // A caption drag moves the form by the pointer's offset of (+30, -20); any other press
        // leaves it where it was.
        const Math::Point2D expected = c.drags ? Math::Point2D(30, -20) : Math::Point2D(0, 0);
        EXPECT_EQ(form->GetPosition().x, expected.x) << c.what;
        EXPECT_EQ(form->GetPosition().y, expected.y) << c.what;
        EXPECT_FALSE(form->IsMoving()) << c.what;
    }
    // Only the controls shown: no drag, no close button.
    form->SetPosition({0, 0});
    // Besides hiding the close button, this mode turns off caption dragging: the same press and
    // +30 move that dragged above leave x at 0.
    form->SetShowOnlyControls(true);
    EXPECT_FALSE(form->GetCloseButton()->GetOwnVisible());
    f.MoveTo(100, 240);
    f.input.Press(0);
    f.Frame();
    f.input.mouse = {130, 220};
    f.Frame();
    f.input.Release(0);
    f.Frame();
    EXPECT_EQ(form->GetPosition().x, 0);
}

TEST_F(WidgetTest, BlockedPressMakesTheModalFormBlink) {
    SmartPointer<Form> other(ENGINE_NEW Form());
    SmartPointer<Form> modal(ENGINE_NEW Form());
    modal->SetPosition({300, 0});
    f.hud->AddForm(other);
    f.hud->AddForm(modal);
    modal->SetModal(true);
    f.Frame();
    // Adding the modal form makes the other form's caption inactive, while the modal one keeps the
    // modulation colour.
    EXPECT_TRUE(Same(other->GetCaptionImage()->GetColor(), Form::kInactiveColor));
    EXPECT_TRUE(Same(modal->GetCaptionImage()->GetColor(), Form::kModulationColor));
    // (100, 100) is over the other form, not the modal one at x 300, so this press is blocked and
    // should start the modal form's flash.
    f.MoveTo(100, 100);
    f.input.Press(0);
    // A zero time step starts the flash without any time passing before the sampled frames below.
    f.Frame(0.0f);
    f.input.Release(0);
    ASSERT_TRUE(modal->IsFlashing());
    // Every 0.1 s for 0.8 s, starting with the inactive colour.
    std::string seen;
    for (int i = 0; i < 15; ++i) {
        f.Frame(0.06f);
        seen += Same(modal->GetCaptionImage()->GetColor(), Form::kInactiveColor) ? 'I' : 'M';
    }
    // The colour changes every second 0.06 s frame: a 0.1 s interval is reached only after two
    // frames (0.12 s). After 15 frames (0.9 s) the flash is over and the caption is back on the
    // modulation colour.
    EXPECT_EQ(seen, "IMMIIMMIIMMIIMM");
    EXPECT_FALSE(modal->IsFlashing());
    // Only the single blocked press asked for a flash.
    EXPECT_EQ(f.hud->GetFlashRequestCount(), 1u);
}

TEST_F(WidgetTest, CloseButtonClosesOnceAndStillClosesAfterALoad) {
    SmartPointer<CountingForm> form(ENGINE_NEW CountingForm());
    f.hud->AddForm(SmartPointer<Control>(form));
    f.Frame();
    Click(244, 244);
    // The form is already closing from the click, so this second request must not call OnClosing
    // again.
    form->Close();
    EXPECT_EQ(form->closings, 1);
    // Removal is deferred: the form stays listed until the next update.
    EXPECT_EQ(f.hud->GetFormCount(), 1);
    f.Frame();
    EXPECT_EQ(f.hud->GetFormCount(), 0);

    SmartPointer<Form> saved(ENGINE_NEW Form());
    saved->SetText("Saved");
    f.hud->AddForm(saved);
    f.Frame();
    Core::MemoryFile file;
    f.hud->Save(file);
    f.hud->Reset();
    // Drops the test's own reference, so the only form afterwards is the one Load builds from the
    // saved bytes.
    saved = nullptr;
    Core::MemoryFile in(file.GetData(), file.GetSize());
    f.hud->Load(in);
    ASSERT_FALSE(in.HasFailed());
    ASSERT_EQ(f.hud->GetFormCount(), 1);
    auto* loaded = dynamic_cast<Form*>(f.hud->GetForm(0));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetText(), "Saved");
    ASSERT_TRUE(loaded->GetCloseButton());
    // A loaded form must rebuild its close button with itself as parent, or the click below would
    // not close it.
    EXPECT_EQ(loaded->GetCloseButton()->GetParent(), loaded);
    EXPECT_EQ(loaded->GetCaptionImage()->GetFrameCount(), 7u);
    f.input.mouse = {0, 0};
    Click(244, 244);
    f.Frame();
    EXPECT_EQ(f.hud->GetFormCount(), 0);
}

TEST_F(WidgetTest, ButtonStatesAndLooks) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    SmartPointer<Button> button(ENGINE_NEW Button());
    button->SetName("B");
    button->SetControlSize(100, 30);
    button->SetPosition({20, 20});
    form->AddControl(button);
    f.hud->AddForm(form);
    GuiTest::EventLog log;
    log.Watch(*button);
    f.Frame();
    // Its first update focused it (the first tab stop): the focused frame.
    EXPECT_EQ(button->GetState(), Button::kFocused);
    EXPECT_EQ(button->GetSkinImage()->GetSelectedFrame(), 3u);
    // Unfocusing first makes the hover that follows show kHot rather than kFocused.
    button->Unfocus();
    std::vector<int> states;
    f.MoveTo(60, 40);
    states.push_back(button->GetState());
    f.input.Press(0);
    f.Frame();
    states.push_back(button->GetState());
    f.input.Release(0);
    f.Frame();
    states.push_back(button->GetState());
    f.MoveTo(200, 150);
    states.push_back(button->GetState());
    // Leaving: normal, or focused while it has the focus.
    f.MoveTo(60, 40);
    // With the focus held, leaving the button falls back to kFocused instead of kNormal.
    button->Focus();
    f.MoveTo(200, 150);
    states.push_back(button->GetState());
    EXPECT_EQ(states,
              (std::vector<int>{Button::kHot, Button::kPressed, Button::kHot, Button::kNormal, Button::kFocused}));
    // Pressed, dragged off and released elsewhere: hot only while the
    // pointer is over it again.
    states.clear();
    f.MoveTo(60, 40);
    f.input.Press(0);
    f.Frame();
    f.MoveTo(200, 150);
    f.input.Release(0);
    f.Frame();
    // Pressing focused the button, so a release off it leaves it focused, and one more frame does
    // not change that. Only moving back over it makes it hot.
    states.push_back(button->GetState());
    f.Frame();
    states.push_back(button->GetState());
    f.MoveTo(60, 40);
    states.push_back(button->GetState());
    EXPECT_EQ(states, (std::vector<int>{Button::kFocused, Button::kFocused, Button::kHot}));
    // Discards the events from the steps above, so the count after the disabled click covers only
    // that click.
    log.Take();

    // Disabled: its frame, its text colour, no events.
    button->SetText("Press");
    button->SetEnabled(false);
    f.MoveTo(60, 40);
    Click(60, 40);
    EXPECT_EQ(button->GetState(), Button::kDisabled);
    EXPECT_EQ(button->GetSkinImage()->GetSelectedFrame(), 4u);
    EXPECT_EQ(Events(log), 0u);
    const auto& text = *button->GetTextRecord();
    ASSERT_TRUE(text.visible);
    // A disabled button's text keeps being drawn, in the colour (172, 168, 153) / 255.
    EXPECT_FLOAT_EQ(text.color.r, 172.0f / 255.0f);
    EXPECT_FLOAT_EQ(text.color.g, 168.0f / 255.0f);
    EXPECT_FLOAT_EQ(text.color.b, 153.0f / 255.0f);
}

TEST_F(WidgetTest, ButtonTextPlacement) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    SmartPointer<Button> button(ENGINE_NEW Button());
    button->SetControlSize(120, 40);
    form->AddControl(button);
    f.hud->AddForm(form);
    const auto font = button->GetFont();
    ASSERT_TRUE(font && font->IsLoaded());
    for (const std::string text : {"Ok", "A much longer caption than fits"}) {
        button->SetText(text);
        f.Frame();
        const GUI::TRectangle& centre = button->GetSkinImage()->GetPiece(GUI::GuiImage::kCentre);
        float tw = 0, th = 0;
        font->MeasureString(text, tw, th);
        const float lh = font->GetLineHeight();
        // Centred horizontally in the skin's centre piece when the text fits, otherwise flush with
        // its left edge, then shifted right by 2. The long caption takes the second branch: x =
        // centre.x + 2.
        const float x = (centre.width - tw > 0 ? centre.x + (centre.width - tw) / 2 : centre.x) + 2;
        // Vertical placement uses the font's line height, not the measured text height, with the
        // same fit test.
        const float y = centre.height - lh > 0 ? centre.y + (centre.height - lh) / 2 : centre.y;
        // Recompute the first glyph's cell as the drawing object places it.
        const auto& glyph = font->GetGlyph(text[0]);
        // Mirrors the drawing object's offset for the first glyph: g6 is rounded up and g7 added
        // only when x is non-zero.
        const float left = x - (x != 0 ? std::ceil(glyph.g6) : glyph.g6) + (x != 0 ? glyph.g7 : 0);
        const auto& record = *button->GetTextRecord();
        ASSERT_TRUE(record.visible) << text;
        ASSERT_FALSE(record.vertices.empty());
        // The first vertex is clamped so it never starts left of or below the centre piece.
        EXPECT_FLOAT_EQ(record.vertices[0].x, std::max(left, centre.x)) << text;
        EXPECT_FLOAT_EQ(record.vertices[0].y, std::max(y, centre.y)) << text;
        // Every vertex stays within the centre piece's width, so the long caption is cut off
        // rather than spilling past the button.
        for (const auto& v : record.vertices) {
            EXPECT_GE(v.x, centre.x) << text;
            EXPECT_LE(v.x, centre.x + centre.width) << text;
        }
    }
}

TEST_F(WidgetTest, FormOpacityModalAndButtonRecord) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    f.hud->AddForm(form);
    form->SetOpacity(0.5f);
    EXPECT_EQ(form->GetCaptionImage()->GetOpacity(), 0.5f);
    EXPECT_EQ(form->GetCloseButton()->GetOwnOpacity(), 0.5f);
    // The button keeps its own 0.5, but its effective opacity is multiplied by the form's: 0.5 ×
    // 0.5 = 0.25.
    EXPECT_EQ(form->GetCloseButton()->GetOpacity(), 0.25f);
    form->SetModal(true);
    EXPECT_EQ(f.hud->GetModalForm(), form.Get());
    form->SetModal(false);
    EXPECT_EQ(f.hud->GetModalForm(), nullptr);
    // Turning modality off also leaves no active control.
    EXPECT_EQ(f.hud->GetActiveControl(), nullptr);
    // A picture path that climbs out of the skin folder is refused. An accepted plain name is
    // stored as the full skin file path.
    EXPECT_FALSE(form->SetPicture("../../etc/passwd"));
    EXPECT_TRUE(form->SetPicture("White.png"));
    EXPECT_EQ(form->GetPicture(), GUI::GetSkinFilePath("White.png"));

    // A button comes back with its state, frame table and skin.
    SmartPointer<Button> button(ENGINE_NEW Button());
    button->SetHotFrame(1);
    button->SetSkin("DefaultFormSkin");
    button->SetEnabled(false);
    Core::MemoryFile file;
    // Round-trips the button through memory. The read-back copy must rebuild its skin image (7
    // frames) from the skin name, not only restore the name.
    file.WriteObject(button.Get());
    Core::MemoryFile in(file.GetData(), file.GetSize());
    SmartPointer<Button> back(Core::ReadObjectAs<Button>(in));
    ASSERT_FALSE(in.HasFailed());
    EXPECT_EQ(back->GetState(), Button::kDisabled);
    EXPECT_EQ(back->GetFrame(Button::kHot), 1);
    EXPECT_EQ(back->GetSkin(), "DefaultFormSkin");
    ASSERT_TRUE(back->GetSkinImage());
    EXPECT_EQ(back->GetSkinImage()->GetFrameCount(), 7u);
}

class CheckLog {
public:
    // Appends the sender's name, then "+" if the first radio is still checked at that moment. This
    // shows whether the Checked event fires before the rest of the group is cleared.
    void Checked(Control* sender, const GUI::MouseEventArgs*) {
        entries.push_back(sender->GetName().ToStdString() + (first && first->IsChecked() ? "+" : "-"));
    }
    std::vector<std::string> entries;
    RadioButton* first = nullptr;
};

TEST_F(WidgetTest, RadioGroups) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    SmartPointer<RadioButton> radios[3];
    CheckLog checks;
    GuiTest::EventLog log;
    for (int i = 0; i < 3; ++i) {
        radios[i] = ENGINE_NEW RadioButton();
        radios[i]->SetName(std::string(1, static_cast<char>('1' + i)));
        // Each radio's screen x is 8 (the form's client inset) + 20 + 30 × i. The clicks at 28 +
        // 30 × i + 6 land 6 pixels inside radio i.
        radios[i]->SetPosition({20.0f + 30.0f * i, 20});
        radios[i]->AddCheckedHandler(&checks, &CheckLog::Checked);
        log.Watch(*radios[i]);
        form->AddControl(radios[i]);
    }
    checks.first = radios[0].Get();
    f.hud->AddForm(form);
    f.Frame();
    // The first update checks the first enabled one.
    EXPECT_TRUE(radios[0]->IsChecked());
    checks.entries.clear();
    Click(28 + 30 + 6, 28 + 6);
    EXPECT_EQ(checks.entries, (std::vector<std::string>{"2+"}));  // raised before the first was unchecked
    EXPECT_FALSE(radios[0]->IsChecked());
    EXPECT_TRUE(radios[1]->IsChecked());
    EXPECT_FALSE(radios[2]->IsChecked());
    log.Take();
    checks.entries.clear();
    // Clicking the radio that is already checked raises other events but no Checked event.
    Click(28 + 30 + 7, 28 + 6);
    EXPECT_TRUE(checks.entries.empty());
    EXPECT_NE(Events(log), 0u);

    // Unchecking the only checked radio leaves the group empty. The next update does not check the
    // first radio again as it did on the first update.
    radios[1]->SetChecked(false);
    f.Frame();
    for (const auto& r : radios) EXPECT_FALSE(r->IsChecked());

    // Disabled and checked: frame 7, clicks ignored.
    radios[2]->SetChecked(true);
    radios[2]->SetEnabled(false);
    EXPECT_EQ(radios[2]->GetSkinImage()->GetSelectedFrame(), 7u);
    // The click on the disabled third radio is ignored. The click on the first checks it and
    // clears the third, even though the third is disabled.
    Click(28 + 60 + 6, 28 + 6);
    Click(28 + 6, 28 + 6);
    EXPECT_TRUE(radios[0]->IsChecked());
    EXPECT_FALSE(radios[2]->IsChecked());

    // Another parent is another group; no parent, no group.
    SmartPointer<Form> second(ENGINE_NEW Form());
    SmartPointer<RadioButton> elsewhere(ENGINE_NEW RadioButton());
    second->AddControl(elsewhere);
    // A radio in another form is in another group, so checking it leaves the first form's choice
    // alone.
    elsewhere->SetChecked(true);
    EXPECT_TRUE(radios[0]->IsChecked());
    SmartPointer<RadioButton> alone(ENGINE_NEW RadioButton());
    // A radio with no parent has no group and simply stays checked.
    alone->SetChecked(true);
    EXPECT_TRUE(alone->IsChecked());
}

TEST_F(WidgetTest, EnterNeverClicksAButtonOfAHiddenForm) {
    SmartPointer<Form> form(ENGINE_NEW Form());
    SmartPointer<Button> button(ENGINE_NEW Button());
    button->SetName("B");
    form->AddControl(button);
    f.hud->AddForm(form);
    GuiTest::EventLog log;
    log.Watch(*button);
    f.Frame();
    // The first update focused the only button, so Return would click it if the form were visible.
    ASSERT_TRUE(button->GetFocused());
    form->SetVisible(false);
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_TRUE(log.Take().empty());
    form->SetVisible(true);
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    // Once the form is shown again, the same key gives exactly one event.
    EXPECT_EQ(log.Take().size(), 1u);
}

}  // namespace
