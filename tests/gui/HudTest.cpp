// The HUD over scripted input: event order and double-click timing, hover
// and capture, focus and Tab, Enter, modal forms, deferred destruction,
// Reset, the system pointer and the GUI cursor, and the save record.

#include "Core_MemoryFile.h"
#include "HudTestSupport.h"
#include "Input_Keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

using Core::SmartPointer;
using GUI::Control;
using GuiTest::LogEntry;
using GuiTest::MakeControl;

std::string Events(const std::vector<LogEntry>& log) {
    std::string out;
    for (const LogEntry& e : log) out += e.event + "(" + e.control + (e.button >= 0 ? "," + std::to_string(e.button) : "") + ") ";
    return out;
}

// A form at (0, 0) 200 x 200 with a button (10, 10) 50 x 30.
class HudTest : public ::testing::Test {
protected:
    void SetUp() override {
        form = MakeControl("Form", 0, 0, 200, 200);
        button = MakeControl("Button", 10, 10, 50, 30);
        form->AddControl(button);
        // The active form is focused too: keep Enter to its controls here.
        form->SetAcceptsEnter(false);
        f.hud->AddForm(form);
        log.Watch(*form);
        log.Watch(*button);
    }
    // Press and release the button at (20, 20), the release frame `dt`
    // after the press frame, which comes `dt` after the last frame.
    void ClickButton(float dt, int b = 0) {
        f.input.Press(b);
        f.Frame(dt);
        f.input.Release(b);
        f.Frame(dt);
    }
    GuiTest::HudFixture f;
    GuiTest::EventLog log;
    SmartPointer<Control> form, button;
};

TEST_F(HudTest, EventOrderAndDoubleClickTiming) {
    f.MoveTo(20, 20, 3);
    EXPECT_EQ(Events(log.Take()), "enter(Button) ");
    EXPECT_EQ(f.hud->GetHoveredControl(), button.Get());
    ClickButton(0.016f);
    EXPECT_EQ(Events(log.Take()), "down(Button,0) click(Button) mouse-click(Button) up(Button,0) ");
    struct Case {
        const char* what;
        float dt;  // of the press frame and of the release frame
        const char* events;
    };
    const Case cases[] = {
        {"0.3 s later", 0.15f, "down(Button,0) double-click(Button) mouse-double-click(Button) up(Button,0) "},
        {"0.05 s later", 0.025f, "down(Button,0) click(Button) mouse-click(Button) up(Button,0) "},
        {"0.6 s later", 0.3f, "down(Button,0) click(Button) mouse-click(Button) up(Button,0) "},
    };
    for (const Case& c : cases) {
        // Start from a fresh first click.
        f.Frame(1.0f);
        f.Frame(1.0f);
        ClickButton(0.016f);
        log.Take();
        ClickButton(c.dt);
        EXPECT_EQ(Events(log.Take()), c.events) << c.what;
    }
}

TEST_F(HudTest, CaptureDragAndButtons) {
    f.MoveTo(20, 20, 3);
    log.Take();
    // Press on the button, drag onto the form while holding: the button
    // leaves, the form does not enter; release outside: up, no click.
    f.input.Press(0);
    f.Frame();
    f.input.mouse = {150, 150};
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.hud->GetCapturedControl(), button.Get());
    f.input.Release(0);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "down(Button,0) leave(Button) up(Button,0) ");
    f.Frame();
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "enter(Form) ");
    EXPECT_EQ(f.hud->GetCapturedControl(), nullptr);

    // Right button: codes 2; a move with no button: code 3; resting: hover
    // every frame.
    f.MoveTo(20, 20, 3);
    log.Take();
    ClickButton(0.016f, 2);
    EXPECT_EQ(Events(log.Take()), "down(Button,2) click(Button) mouse-click(Button) up(Button,2) ");
    f.input.mouse = {25, 22};
    f.Frame();
    f.Frame();
    f.Frame();
    const auto all = log.Take({});
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].event, "move");
    EXPECT_EQ(all[0].button, 3);
    EXPECT_EQ(all[0].x, 25);
    EXPECT_EQ(all[0].y, 22);
    EXPECT_EQ(all[1].event, "hover");
    EXPECT_EQ(all[2].event, "hover");
}

TEST_F(HudTest, HoverPicksTheFrontmostEnabledControl) {
    f.MoveTo(20, 20);
    EXPECT_EQ(f.hud->GetHoveredControl(), button.Get());
    EXPECT_GT(button->GetDepth(), form->GetDepth());
    button->SetEnabled(false);
    f.Frame();
    EXPECT_EQ(f.hud->GetHoveredControl(), form.Get());
    // A hidden parent hides its children from the mouse.
    button->SetEnabled(true);
    form->SetVisible(false);
    f.Frame();
    EXPECT_EQ(f.hud->GetHoveredControl(), nullptr);
}

TEST_F(HudTest, ClickingTheBackFormBringsItToTheFront) {
    auto back = form;
    auto front = MakeControl("Front", 100, 100, 200, 200);
    f.hud->AddForm(front);
    f.Frame();
    EXPECT_EQ(f.hud->GetForm(1), front.Get());
    EXPECT_EQ(f.hud->GetActiveControl(), front.Get());
    // In the overlap the front form is hovered; outside it, the back one.
    f.MoveTo(150, 150);
    EXPECT_EQ(f.hud->GetHoveredControl(), front.Get());
    f.MoveTo(50, 150);
    EXPECT_EQ(f.hud->GetHoveredControl(), back.Get());
    f.input.Press(0);
    f.Frame();
    EXPECT_EQ(f.hud->GetActiveControl(), back.Get());
    EXPECT_EQ(f.hud->GetForm(1), front.Get());  // moved in the next update
    f.input.Release(0);
    f.Frame();
    EXPECT_EQ(f.hud->GetForm(1), back.Get());
    EXPECT_FALSE(front->GetFocused());
    EXPECT_TRUE(back->GetFocused());
    f.MoveTo(150, 150);
    EXPECT_EQ(f.hud->GetHoveredControl(), back.Get());
}

TEST_F(HudTest, TabSkipsWhatCannotTakeFocus) {
    auto second = MakeControl("Second", 70, 10, 50, 30), third = MakeControl("Third", 130, 10, 50, 30);
    second->SetTabIndex(1);
    third->SetTabIndex(2);
    form->AddControl(second);
    form->AddControl(third);
    second->SetEnabled(false);
    f.Frame();
    EXPECT_TRUE(button->GetFocused());
    std::vector<std::string> order;
    for (int i = 0; i < 3; ++i) {
        f.input.keys.insert(Input::Key::Tab);
        f.Frame();
        for (Control* c : {button.Get(), second.Get(), third.Get()})
            if (c->GetFocused()) order.push_back(c->GetName().ToStdString());
    }
    EXPECT_EQ(order, (std::vector<std::string>{"Third", "Button", "Third"}));
}

TEST_F(HudTest, EnterClicksTheFocusedControlOnly) {
    f.Frame();
    ASSERT_TRUE(button->GetFocused());
    log.Take();
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Button) ");
    button->SetAcceptsEnter(false);
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "");
    button->SetAcceptsEnter(true);

    // Disabled and enabled again: the focus moved on and stays single.
    auto other = MakeControl("Other", 70, 10, 50, 30);
    other->SetTabIndex(1);
    form->AddControl(other);
    log.Watch(*other);
    button->SetEnabled(false);
    EXPECT_FALSE(button->GetFocused());
    EXPECT_TRUE(other->GetFocused());
    button->SetEnabled(true);
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Other) ");

    // A hidden form's controls are never clicked by Enter.
    form->SetVisible(false);
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    f.input.keys.insert(Input::Key::Tab);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "");
    // Hiding the focused control passes the focus on.
    form->SetVisible(true);
    other->SetVisible(false);
    EXPECT_FALSE(other->GetFocused());
    EXPECT_TRUE(button->GetFocused());
}

// Two forms, a button on each: the second form is active after one update,
// and Enter clicks its focused button only; once the first form is pressed
// it takes the keys. A press is taken once even when the form itself is
// focused too.
TEST_F(HudTest, EnterReachesOnlyTheActiveFormsFocusedControl) {
    form->SetAcceptsEnter(true);
    auto other = MakeControl("Other", 300, 0, 200, 200);
    auto otherButton = MakeControl("OtherButton", 10, 10, 50, 30);
    other->AddControl(otherButton);
    f.hud->AddForm(other);
    log.Watch(*other);
    log.Watch(*otherButton);
    f.Frame();
    ASSERT_TRUE(button->GetFocused());
    ASSERT_TRUE(otherButton->GetFocused());
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(OtherButton) ");

    f.MoveTo(20, 20);
    ClickButton(0.6f);
    log.Take();
    EXPECT_EQ(f.hud->GetActiveControl(), form.Get());
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Button) ");
    // Tab steps the active form only.
    auto second = MakeControl("Second", 70, 10, 50, 30);
    second->SetTabIndex(1);
    form->AddControl(second);
    f.input.keys.insert(Input::Key::Tab);
    f.Frame();
    EXPECT_TRUE(second->GetFocused());
    EXPECT_TRUE(otherButton->GetFocused());
}

// A click handler that opens a confirmation form with an Ok button.
class DialogOpener {
public:
    void OnClick(Control*, const GUI::MouseEventArgs*) {
        dialog = MakeControl("Dialog", 300, 0, 100, 100);
        ok = MakeControl("Ok", 10, 10, 40, 20);
        dialog->AddControl(ok);
        log->Watch(*ok);
        GUI::HUD::GetInstance()->AddForm(dialog);
    }
    GuiTest::EventLog* log = nullptr;
    SmartPointer<Control> dialog, ok;
};

// The Enter that opens a dialog does not confirm it: the dialog takes its
// input from the next frame on, and the next Enter clicks its Ok.
TEST_F(HudTest, AFormAddedDuringAnUpdateTakesInputFromTheNextFrame) {
    DialogOpener opener;
    opener.log = &log;
    button->AddHandler(Control::kClick, &opener, &DialogOpener::OnClick);
    f.Frame();
    log.Take();
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Button) ");
    ASSERT_TRUE(opener.dialog);
    EXPECT_EQ(f.hud->GetActiveControl(), opener.dialog.Get());
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "");
    EXPECT_TRUE(opener.ok->GetFocused());
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Ok) ");
}

TEST_F(HudTest, ModalFormBlocksTheOthers) {
    auto dialog = MakeControl("Dialog", 300, 0, 100, 100);
    auto ok = MakeControl("Ok", 10, 10, 40, 20);
    dialog->AddControl(ok);
    f.hud->AddForm(dialog);
    log.Watch(*ok);
    f.hud->SetModalForm(dialog.Get());
    f.MoveTo(20, 20);
    log.Take();
    ClickButton(0.016f);
    EXPECT_EQ(Events(log.Take()), "");
    EXPECT_EQ(f.hud->GetFlashRequestCount(), 1u);
    // Enter reaches the dialog's focused control, not the blocked form's.
    ASSERT_TRUE(button->GetFocused());
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Ok) ");
    f.MoveTo(320, 20);
    ClickButton(0.016f);
    EXPECT_EQ(Events(log.Take()), "enter(Ok) down(Ok,0) click(Ok) mouse-click(Ok) up(Ok,0) ");
}

TEST_F(HudTest, PressOnAChildFocusesItAndActivatesItsForm) {
    auto other = MakeControl("Other", 300, 0, 100, 100);
    f.hud->AddForm(other);
    auto second = MakeControl("Second", 70, 10, 50, 30);
    form->AddControl(second);
    f.Frame();
    EXPECT_EQ(f.hud->GetActiveControl(), other.Get());
    f.MoveTo(80, 20);
    f.input.Press(0);
    f.Frame();
    EXPECT_TRUE(second->GetFocused());
    EXPECT_FALSE(button->GetFocused());
    EXPECT_EQ(f.hud->GetActiveControl(), form.Get());
    EXPECT_EQ(f.hud->GetLastMouseDownControl(), second.Get());
    EXPECT_EQ(form->GetSelectedChild(), second.Get());
    f.input.Release(0);
    f.Frame();
    EXPECT_EQ(f.hud->GetForm(1), form.Get());
}

// Destroy from a handler: the control lives through the frame's update and
// goes at its end; queuing a child after its ancestor is harmless.
class Destroyer {
public:
    void OnClick(Control* sender, const GUI::MouseEventArgs*) {
        GUI::HUD::GetInstance()->QueueDestroy(sender->GetParent());
        GUI::HUD::GetInstance()->QueueDestroy(sender);
        stillThere = sender->GetParent() && sender->GetParent()->GetControlsCount() == 1;
    }
    bool stillThere = false;
};

TEST_F(HudTest, DeferredDestruction) {
    auto panel = MakeControl("Panel", 0, 0, 100, 100);
    auto inner = MakeControl("Inner", 0, 0, 40, 40);
    panel->AddControl(inner);
    form->AddControl(panel);
    Destroyer destroyer;
    inner->AddHandler(Control::kClick, &destroyer, &Destroyer::OnClick);
    Control* innerPointer = inner.Get();
    inner = nullptr;
    f.Frame();
    innerPointer->OnClick();
    EXPECT_TRUE(destroyer.stillThere);
    EXPECT_TRUE(f.hud->IsRegistered(panel.Get()));
    f.Frame();
    EXPECT_FALSE(f.hud->IsRegistered(panel.Get()));
    EXPECT_EQ(form->GetControlsCount(), 2);
    f.Frame();
    EXPECT_EQ(form->GetControlsCount(), 1);

    // A destroyed form leaves the form list at the start of the next update.
    f.hud->QueueDestroy(form.Get());
    f.Frame();
    EXPECT_EQ(f.hud->GetFormCount(), 1);
    EXPECT_EQ(f.hud->GetActiveControl(), nullptr);
    f.Frame();
    EXPECT_EQ(f.hud->GetFormCount(), 0);
}

TEST_F(HudTest, SystemPointerAndGuiCursor) {
    // Hidden once by the HUD's construction; leaving shows it once, coming
    // back hides it once.
    EXPECT_EQ(f.input.hides, 1);
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.input.shows, 0);
    f.input.inWindow = false;
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.input.shows, 1);
    f.input.inWindow = true;
    f.Frame();
    f.Frame();
    EXPECT_EQ(f.input.hides, 2);
    EXPECT_EQ(f.input.shows, 1);

    GUI::CursorManager& cursors = *f.hud->GetCursorManager();
    f.MoveTo(500, 500);
    EXPECT_EQ(cursors.GetCursor().Get(), f.hud->GetDefaultCursor().Get());
    f.hud->ShowCursor(false);
    f.Frame();
    EXPECT_FALSE(cursors.GetCursor());
    f.MoveTo(20, 20);
    EXPECT_EQ(cursors.GetCursor().Get(), button->GetCursor().Get());
}

TEST_F(HudTest, ResetClearsEverything) {
    f.MoveTo(20, 20);
    f.input.Press(0);
    f.Frame();
    ASSERT_TRUE(f.hud->GetCapturedControl());
    f.hud->SetModalForm(form.Get());
    SmartPointer<Engine::TextRenderContext> record(ENGINE_NEW Engine::TextRenderContext());
    record->effect = f.hud->GetGraphics().GetImageEffect();
    f.queue->AddScreenObject(SmartPointer<Engine::IScreenRecord>(record));
    ASSERT_EQ(f.queue->GetScreenObjectCount(), 1);
    f.hud->Reset();
    EXPECT_EQ(f.hud->GetFormCount(), 0);
    EXPECT_TRUE(f.hud->GetControls().empty());
    for (Control* c : {f.hud->GetActiveControl(), f.hud->GetFocusedControl(), f.hud->GetCapturedControl(),
                       f.hud->GetHoveredControl(), f.hud->GetModalForm(), f.hud->GetPendingFront(),
                       f.hud->GetLastMouseDownControl()})
        EXPECT_EQ(c, nullptr);
    EXPECT_EQ(f.queue->GetScreenObjectCount(), 0);
    // The dropped trees are gone from the HUD: updating is harmless.
    form = button = nullptr;
    f.Frame();
}

TEST_F(HudTest, FormsByIndexAndName) {
    auto second = MakeControl("Second", 300, 0, 10, 10);
    auto twin = MakeControl("Second", 400, 0, 10, 10);
    f.hud->AddForm(second);
    f.hud->AddForm(twin);
    EXPECT_EQ(f.hud->GetForm(0), form.Get());
    EXPECT_EQ(f.hud->GetForm(3), nullptr);
    EXPECT_EQ(f.hud->GetForm(-1), nullptr);
    EXPECT_EQ(f.hud->FindForm("Second"), second.Get());
    EXPECT_EQ(f.hud->FindForm("None"), nullptr);
    // A form is added once, and never a control that has a parent.
    EXPECT_FALSE(f.hud->AddForm(form));
    EXPECT_FALSE(f.hud->AddForm(button));
    EXPECT_FALSE(f.hud->AddForm(nullptr));
}

// Trees dropped without Remove leave nothing behind in the HUD.
TEST_F(HudTest, DroppedControlsAreForgotten) {
    {
        auto loose = MakeControl("Loose", 0, 0, 500, 500);
        auto child = MakeControl("Child", 0, 0, 500, 500);
        loose->AddControl(child);  // registered, though the parent is not in the GUI
        f.MoveTo(20, 20);
        EXPECT_TRUE(f.hud->IsRegistered(child.Get()));
    }
    EXPECT_EQ(f.hud->GetControls().size(), 2u);
    f.MoveTo(30, 30);
    EXPECT_EQ(f.hud->GetHoveredControl(), button.Get());
    // A second HUD unpublishes only itself and what it made; the first one
    // takes itself, its drawing object and cursor manager back at its next
    // update.
    {
        GUI::HUD second;
        EXPECT_EQ(GUI::HUD::GetInstance(), &second);
    }
    EXPECT_EQ(GUI::HUD::GetInstance(), nullptr);
    EXPECT_EQ(GUI::Graphics::GetInstance(), nullptr);
    EXPECT_EQ(GUI::CursorManager::GetInstance(), nullptr);
    f.hud->Update(0.0f);
    EXPECT_EQ(GUI::HUD::GetInstance(), f.hud.get());
    EXPECT_EQ(GUI::Graphics::GetInstance(), &f.hud->GetGraphics());
    EXPECT_EQ(GUI::CursorManager::GetInstance(), f.hud->GetCursorManager().Get());
}

// Controls leave the HUD that holds them, whichever HUD is published: a
// tree removed from this HUD while a second one is published leaves nothing
// behind that the next update would read (the sanitizer build sees a read
// of freed memory otherwise).
TEST_F(HudTest, ControlsLeaveTheirOwnHud) {
    auto panel = MakeControl("Panel", 0, 0, 100, 100);
    Control* inner = nullptr;
    {
        auto child = MakeControl("Inner", 0, 0, 40, 40);
        inner = child.Get();
        panel->AddControl(child);
    }
    form->AddControl(panel);
    auto spare = MakeControl("Spare", 0, 0, 300, 300);
    auto survivor = MakeControl("Survivor", 0, 0, 300, 300);
    survivor->AddControl(MakeControl("SurvivorChild", 0, 0, 30, 30));
    f.MoveTo(20, 20);
    {
        GUI::HUD second;
        second.AddForm(survivor);
        auto theirs = MakeControl("Theirs", 0, 0, 300, 300);
        second.AddForm(theirs);
        EXPECT_FALSE(second.IsRegistered(form.Get()));
        panel->Remove();
        EXPECT_FALSE(f.hud->IsRegistered(inner));
        EXPECT_FALSE(f.hud->IsRegistered(panel.Get()));
        EXPECT_TRUE(second.IsRegistered(theirs.Get()));
        panel = nullptr;
        f.MoveTo(30, 30);
        EXPECT_EQ(f.hud->GetHoveredControl(), button.Get());
        // A whole form likewise.
        GUI::HUD third;
        form->Remove();
        EXPECT_FALSE(f.hud->IsRegistered(button.Get()));
        EXPECT_EQ(third.GetFormCount(), 0);
        button = nullptr;
        f.Frame();
        EXPECT_EQ(f.hud->GetFormCount(), 0);
        form = nullptr;
        f.MoveTo(20, 20);
        EXPECT_EQ(f.hud->GetHoveredControl(), nullptr);
        // A HUD that goes lets its controls go: they name it no more.
        second.Update(0.0f);
    }
    // Controls that outlive their HUD go without it.
    EXPECT_FALSE(f.hud->IsRegistered(survivor.Get()));
    survivor = nullptr;
    f.hud->AddForm(spare);
    f.MoveTo(50, 50);
    EXPECT_EQ(f.hud->GetHoveredControl(), spare.Get());
}

TEST_F(HudTest, SaveLoadRoundTrip) {
    auto second = MakeControl("Second", 70, 10, 50, 30);
    second->SetTabIndex(1);
    form->AddControl(second);
    auto other = MakeControl("Other", 300, 0, 100, 100);
    f.hud->AddForm(other);
    f.MoveTo(80, 20);
    f.input.Press(0);
    f.Frame();
    f.input.Release(0);
    f.Frame();
    f.hud->ShowCursor(false);
    ASSERT_EQ(f.hud->GetActiveControl(), form.Get());
    ASSERT_EQ(f.hud->GetFocusedControl(), form.Get());
    ASSERT_EQ(f.hud->GetHoveredControl(), second.Get());
    Core::MemoryFile file;
    f.hud->Save(file);
    ASSERT_FALSE(file.HasFailed());

    f.hud->Reset();
    form = button = other = second = nullptr;
    f.input.mouse = {1, 1};
    Core::MemoryFile in(file.GetData(), file.GetSize());
    f.hud->Load(in);
    ASSERT_FALSE(in.HasFailed());
    EXPECT_FALSE(f.hud->IsLoading());
    ASSERT_EQ(f.hud->GetFormCount(), 2);
    Control* loadedForm = f.hud->GetForm(1);
    EXPECT_EQ(loadedForm->GetName(), "Form");
    EXPECT_EQ(f.hud->GetForm(0)->GetName(), "Other");
    Control* loadedSecond = loadedForm->FindControl("Second");
    ASSERT_TRUE(loadedSecond);
    EXPECT_EQ(f.hud->GetActiveControl(), loadedForm);
    EXPECT_EQ(f.hud->GetHoveredControl(), loadedSecond);
    EXPECT_EQ(f.hud->GetLastMouseDownControl(), loadedSecond);
    EXPECT_EQ(loadedForm->GetSelectedChild(), loadedSecond);
    EXPECT_TRUE(loadedSecond->GetFocused());
    EXPECT_FALSE(f.hud->IsCursorVisible());
    EXPECT_EQ(f.hud->GetControls().size(), 4u);
    EXPECT_EQ(f.input.mouse.x, 80);
    EXPECT_EQ(f.input.mouse.y, 20);
    // It goes on working.
    log.Watch(*loadedSecond);
    f.input.keys.insert(Input::Key::Return);
    f.Frame();
    EXPECT_EQ(Events(log.Take()), "click(Second) ");
}

TEST_F(HudTest, BrokenSavesFailAndLeaveTheHudEmpty) {
    Core::MemoryFile file;
    f.hud->Save(file);
    const std::vector<unsigned char> good(file.GetData(), file.GetData() + file.GetSize());
    for (std::size_t cut = 0; cut < good.size(); cut += 11) {
        f.hud->Reset();
        Core::MemoryFile in(good.data(), static_cast<std::uint32_t>(cut));
        f.hud->Load(in);
        EXPECT_TRUE(in.HasFailed()) << cut;
        EXPECT_EQ(f.hud->GetFormCount(), 0) << cut;
        EXPECT_TRUE(f.hud->GetControls().empty()) << cut;
        f.Frame();
    }
    std::vector<unsigned char> huge = good;
    huge[3] = 0x7F;  // the form count
    f.hud->Reset();
    Core::MemoryFile in(std::move(huge));
    f.hud->Load(in);
    EXPECT_TRUE(in.HasFailed());
    // The record ends with the cursor position: one that is no pixel (not a
    // number, or beyond any int) fails the record and moves no cursor.
    for (const float x : {std::nanf(""), 1.0e31f, -std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(x);
        std::vector<unsigned char> far = good;
        std::memcpy(far.data() + far.size() - 8, &x, sizeof(x));
        f.hud->Reset();
        f.input.mouse = {7, 9};
        Core::MemoryFile bad(std::move(far));
        f.hud->Load(bad);
        EXPECT_TRUE(bad.HasFailed());
        EXPECT_EQ(f.input.mouse.x, 7);
    }
}

}  // namespace
