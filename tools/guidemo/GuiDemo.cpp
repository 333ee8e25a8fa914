// guidemo: opens a 640 x 480 window and shows the GUI toolkit: a form
// "Settings" with a labelled radio group (the second option checked) and an
// "Apply" button, and an active form "Welcome" with "Play" and "Quit" in
// front of it and a status line that tells what was pressed. Every text is in
// the small font, and every button is tall enough for its text.
//
// By default it runs on the real mouse and keyboard: click, Tab through a
// form's buttons and press Enter, click a radio button or its label; Quit,
// Escape or closing the window ends it. --scripted instead rests the mouse on
// "Play" with no buttons or keys (what the demo's test reads back). --frames N
// stops after N frames (60 by default when scripted); --screenshot writes the
// last frame as a PNG picture.
//
//   guidemo [--scripted] [--frames N] [--screenshot FILE.png]
//
// Exit status 0, 1 when the window or renderer cannot be made or the picture
// cannot be written, 2 for a bad command line.

#include "Engine_RenderQueue.h"
#include "Gui_Button.h"
#include "Gui_Form.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"
#include "Gui_Input.h"
#include "Gui_RadioButton.h"
#include "Input_Keyboard.h"
#include "Input_Keys.h"
#include "Input_Mouse.h"
#include "PAL_MessagePump.h"
#include "PAL_Window.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_OGLRenderer.h"

#include <stb_image_write.h>

#include "Tools_FileWrite.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;
constexpr const char* kFont = "SmallFont";
// Dark text on the light skins (the font's glyphs are white).
const Math::Color kTextColor{0.12f, 0.12f, 0.16f, 1.0f};

// A line of text, vertically centred in its rectangle; no tab stop.
class Label final : public GUI::Control {
public:
    Label(const char* text, float x, float y, float w, float h) : GUI::Control({x, y}, {w, h}) {
        SetTabStop(false);
        SetFont(kFont);
        SetText(text);
        SetTextModulationColor(kTextColor);
    }

protected:
    void Draw(float) override {
        GUI::Graphics* graphics = GUI::Graphics::GetInstance();
        if (!graphics || !GetVisible() || !GetFont() || GetText().empty()) return;
        const GUI::NRectangle& area = GetRectangle();
        GUI::NRectangle clip;
        GUI::IntersectRectangles(clip, area, GetClipRectangle());
        graphics->Reset();
        graphics->SetOpacity(GetOpacity());
        graphics->SetClipRectangle(clip);
        graphics->SetColor(GetTextModulationColor());
        graphics->SetDepth(GetDepth() + 0.1f);
        const float y = area.y + std::max(0.0f, (area.height - GetFont()->GetLineHeight()) / 2.0f);
        graphics->DrawText(*GetTextRecord(), area.x, y, GetText().View(), GetFont());
        graphics->SubmitText(GetTextRecord());
    }
};

// The height of a button whose text fits inside its skin's 4-pixel borders
// with room to spare.
float ButtonHeight() {
    Core::SmartPointer<Label> probe(ENGINE_NEW Label("", 0, 0, 1, 1));
    const float line = probe->GetFont() ? probe->GetFont()->GetLineHeight() : 0.0f;
    return std::max(32.0f, std::ceil(line) + 12.0f);
}

Core::SmartPointer<GUI::Button> MakeButton(const char* name, float x, float y, float w) {
    Core::SmartPointer<GUI::Button> button(ENGINE_NEW GUI::Button());
    button->SetName(name);
    button->SetText(name);
    button->SetFont(kFont);
    button->SetTextModulationColor(kTextColor);
    button->SetControlSize(w, ButtonHeight());
    button->SetPosition({x, y});
    return button;
}

// The scene and what its controls do.
class Demo {
public:
    void Build(GUI::HUD& hud) {
        Core::SmartPointer<GUI::Form> settings(ENGINE_NEW GUI::Form());
        settings->SetText("Settings");
        settings->SetFont(kFont);
        settings->SetControlSize(260, 220);
        settings->SetPosition({30, 140});
        const char* options[] = {"Easy", "Normal", "Hard"};
        for (int i = 0; i < 3; ++i) {
            const float y = 130.0f - 30.0f * i;
            radios_[i] = ENGINE_NEW GUI::RadioButton();
            radios_[i]->SetName(options[i]);
            radios_[i]->SetPosition({20.0f, y});
            settings->AddControl(radios_[i]);
            if (i == 1) radios_[i]->SetChecked(true);
            // The label sits right of its radio button and checks it too.
            Core::SmartPointer<Label> label(ENGINE_NEW Label(options[i], 42.0f, y - 5.0f, 120.0f, 24.0f));
            label->SetName(options[i]);
            label->AddHandler(GUI::Control::kClick, this, &Demo::OnLabel);
            settings->AddControl(label);
        }
        auto apply = MakeButton("Apply", 130, 20, 90);
        apply->AddHandler(GUI::Control::kClick, this, &Demo::OnApply);
        settings->AddControl(apply);
        hud.AddForm(settings);

        Core::SmartPointer<GUI::Form> welcome(ENGINE_NEW GUI::Form());
        welcome->SetText("Welcome");
        welcome->SetFont(kFont);
        welcome->SetControlSize(280, 200);
        welcome->SetPosition({330, 80});
        auto play = MakeButton("Play", 30, 90, 100);
        play->AddHandler(GUI::Control::kClick, this, &Demo::OnPlay);
        welcome->AddControl(play);
        auto quit = MakeButton("Quit", 150, 90, 100);
        quit->AddHandler(GUI::Control::kClick, this, &Demo::OnQuit);
        welcome->AddControl(quit);
        status_ = ENGINE_NEW Label("Click, or Tab and Enter", 20, 30, 240, 26);
        welcome->AddControl(status_);
        hud.AddForm(welcome);
    }
    bool QuitAsked() const { return quit_; }

private:
    void Say(const std::string& text) {
        status_->SetText(text);
        std::printf("guidemo: %s\n", text.c_str());
        std::fflush(stdout);
    }
    void OnLabel(GUI::Control* label, const GUI::MouseEventArgs*) {
        for (const auto& radio : radios_)
            if (radio->GetName() == label->GetName()) radio->SetChecked(true);
    }
    void OnApply(GUI::Control*, const GUI::MouseEventArgs*) {
        for (const auto& radio : radios_)
            if (radio->IsChecked()) Say("Difficulty: " + radio->GetName().ToStdString());
    }
    void OnPlay(GUI::Control*, const GUI::MouseEventArgs*) { Say("Play pressed"); }
    void OnQuit(GUI::Control*, const GUI::MouseEventArgs*) {
        Say("Quit pressed");
        quit_ = true;
    }

    Core::SmartPointer<GUI::RadioButton> radios_[3];
    Core::SmartPointer<Label> status_;
    bool quit_ = false;
};

int UsageError(const std::string& message) {
    std::fprintf(stderr, "guidemo: %s\nUsage: guidemo [--scripted] [--frames N] [--screenshot FILE.png]\n",
                 message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 0;
    bool scripted = false;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--screenshot") && i + 1 >= argc) return UsageError(arg + " needs a value");
        if (arg == "--frames") {
            frames = std::atoi(argv[++i]);
            if (frames < 1) return UsageError("--frames needs a positive number");
        } else if (arg == "--screenshot") {
            screenshot = argv[++i];
        } else if (arg == "--scripted") {
            scripted = true;
        } else if (arg == "-h" || arg == "--help") {
            std::printf("Usage: guidemo [--scripted] [--frames N] [--screenshot FILE.png]\n");
            return 0;
        } else {
            return UsageError("unknown argument '" + arg + "'");
        }
    }

    auto window = std::make_unique<PAL::Window>(kWidth, kHeight);
    window->SetVisible(true);
    window->SetTitle("Cogsley GUI demo");
    Renderer::DisplaySettings settings(kWidth, kHeight);
    settings.window = window.get();
    Core::SmartPointer<Renderer::IRenderer> renderer = Renderer::CreateRenderer(settings);
    if (!renderer) {
        std::fprintf(stderr, "guidemo: no OpenGL renderer\n");
        return 1;
    }
    if (scripted && frames == 0) frames = 60;
    std::vector<std::uint8_t> last;
    {
        // The scripted pointer rests on the "Play" button of the active form.
        GUI::RestingInput resting({400, 190});
        Core::SmartPointer<Input::Mouse> mouse;
        Core::SmartPointer<Input::Keyboard> keyboard;
        if (scripted) {
            GUI::SetInput(&resting);
        } else {
            mouse = Input::CreateMouse();
            keyboard = Input::CreateKeyboard();
            if (mouse) mouse->SetWindowHandle(window->GetNativeHandle());
        }
        Engine::RenderQueue queue;
        queue.SetRenderer(renderer.Get());
        {
            GUI::HUD hud;
            Demo demo;
            demo.Build(hud);
            auto next = std::chrono::steady_clock::now();
            for (int frame = 0; frames == 0 || frame < frames; ++frame) {
                if (!PAL::PumpMessages()) break;
                if (mouse) mouse->Update();
                if (keyboard) keyboard->Update();
                if (keyboard && keyboard->IsTriggered(Input::Key::Escape)) break;
                renderer->Clear({0.16f, 0.2f, 0.24f, 1.0f}, 1.0f, 0);
                hud.Update(1.0f / 60.0f);
                hud.Render();
                if (!screenshot.empty()) last = renderer->ReadPixels();
                renderer->Present();
                if (demo.QuitAsked()) break;
                // About 60 frames a second when a person drives it.
                if (!scripted) {
                    next += std::chrono::microseconds(16667);
                    std::this_thread::sleep_until(next);
                }
            }
            hud.Reset();
        }
        GUI::SetInput(nullptr);
        if (mouse) mouse->SetWindowHandle(nullptr);
    }
    renderer = nullptr;
    window.reset();

    if (!screenshot.empty()) {
        // ReadPixels gives RGB rows from the bottom; PNG rows go top first.
        std::vector<std::uint8_t> rows(last.size());
        const std::size_t stride = static_cast<std::size_t>(kWidth) * 3;
        for (int y = 0; y < kHeight && last.size() == rows.size(); ++y)
            std::memcpy(&rows[static_cast<std::size_t>(y) * stride],
                        &last[static_cast<std::size_t>(kHeight - 1 - y) * stride], stride);
        std::string error = "no picture read back for " + screenshot;
        if (rows.empty() ||
            !Tools::WritePngFile(screenshot, kWidth, kHeight, 3, rows.data(), static_cast<int>(stride), error)) {
            std::fprintf(stderr, "guidemo: %s\n", error.c_str());
            return 1;
        }
    }
    return 0;
}
