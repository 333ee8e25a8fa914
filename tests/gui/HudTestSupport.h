#pragma once
// Fixtures of the control and HUD tests: a HUD with its render queue over
// scripted input frame by frame (GuiTestInput.h), and a handler log of
// (event, control, button, x, y).

#include "Core_SmartPointer.h"
#include "Engine_RenderQueue.h"
#include "Gui_Control.h"
#include "Gui_HUD.h"
#include "GuiTestInput.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace GuiTest {

struct LogEntry {
    std::string event;
    std::string control;
    int button = -1;
    float x = 0.0f, y = 0.0f;
    bool operator==(const LogEntry& o) const { return event == o.event && control == o.control && button == o.button; }
};

// Records every event of the controls it watches, by their names.
class EventLog {
public:
    void Watch(GUI::Control& c) {
        using C = GUI::Control;
        c.AddHandler(C::kClick, this, &EventLog::Click);
        c.AddHandler(C::kDoubleClick, this, &EventLog::DoubleClick);
        c.AddHandler(C::kMouseClick, this, &EventLog::MouseClick);
        c.AddHandler(C::kMouseDoubleClick, this, &EventLog::MouseDoubleClick);
        c.AddHandler(C::kMouseEnter, this, &EventLog::Enter);
        c.AddHandler(C::kMouseHover, this, &EventLog::Hover);
        c.AddHandler(C::kMouseLeave, this, &EventLog::Leave);
        c.AddHandler(C::kMouseMove, this, &EventLog::Move);
        c.AddHandler(C::kMouseUp, this, &EventLog::Up);
        c.AddHandler(C::kMouseDown, this, &EventLog::Down);
    }
    // The entries whose event is not in `skip`, then empties the log.
    std::vector<LogEntry> Take(const std::set<std::string>& skip = {"hover", "move"}) {
        std::vector<LogEntry> out;
        for (const LogEntry& e : entries)
            if (!skip.count(e.event)) out.push_back(e);
        entries.clear();
        return out;
    }

    std::vector<LogEntry> entries;

private:
    void Add(const char* event, GUI::Control* c, const GUI::MouseEventArgs* a) {
        entries.push_back({event, c->GetName().ToStdString(), a ? a->button : -1, a ? a->x : 0.0f, a ? a->y : 0.0f});
    }
    void Click(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("click", c, a); }
    void DoubleClick(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("double-click", c, a); }
    void MouseClick(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("mouse-click", c, a); }
    void MouseDoubleClick(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("mouse-double-click", c, a); }
    void Enter(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("enter", c, a); }
    void Hover(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("hover", c, a); }
    void Leave(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("leave", c, a); }
    void Move(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("move", c, a); }
    void Up(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("up", c, a); }
    void Down(GUI::Control* c, const GUI::MouseEventArgs* a) { Add("down", c, a); }
};

inline Core::SmartPointer<GUI::Control> MakeControl(const char* name, float x, float y, float w, float h) {
    Core::SmartPointer<GUI::Control> c(ENGINE_NEW GUI::Control({x, y}, {w, h}));
    c->SetName(name);
    return c;
}

// A HUD over scripted input, with a render queue of its own (no window).
class HudFixture {
public:
    HudFixture() : queue(std::make_unique<Engine::RenderQueue>()), hud(std::make_unique<GUI::HUD>()) {}
    ~HudFixture() {
        hud.reset();
        queue.reset();
    }
    // One frame: the HUD's update, then the one-frame input states end.
    void Frame(float dt = 0.016f) {
        hud->Update(dt);
        input.EndFrame();
    }
    void MoveTo(float x, float y, int frames = 2) {
        input.mouse = {x, y};
        for (int i = 0; i < frames; ++i) Frame();
    }
    // A left click at (x, y): the pointer rests there, then a frame with the
    // press and one with the release.
    void Click(float x, float y) {
        MoveTo(x, y);
        input.Press(0);
        Frame();
        input.Release(0);
        Frame();
    }

    FakeInput input;
    std::unique_ptr<Engine::RenderQueue> queue;
    std::unique_ptr<GUI::HUD> hud;
};

}  // namespace GuiTest
