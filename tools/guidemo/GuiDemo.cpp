// guidemo: opens a 640 x 480 window and shows the GUI toolkit: an inactive
// form "Settings" with a radio group (the second option checked) and a
// button, an active form "Welcome" with two buttons in front of it, and the
// arrow cursor resting on the active form's first button. The mouse is
// scripted; the program draws a number of frames and exits, optionally
// writing the last frame as a PNG picture.
//
//   guidemo [--frames N] [--screenshot FILE.png]
//
// Exit status 0, 1 when the window or renderer cannot be made, 2 for a bad
// command line.

#include "Engine_RenderQueue.h"
#include "Gui_Button.h"
#include "Gui_Form.h"
#include "Gui_HUD.h"
#include "Gui_Input.h"
#include "Gui_RadioButton.h"
#include "PAL_Window.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_OGLRenderer.h"

#include <stb_image_write.h>

#include "Tools_FileWrite.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// The mouse rests where the demo puts it; no buttons, no keys.
class RestingMouse final : public GUI::InputSource {
public:
    Math::Point2D GetMousePosition() const override { return position; }
    void SetMousePosition(const Math::Point2D& p) override { position = p; }
    bool IsInWindow() const override { return true; }
    bool IsPressed(int) const override { return false; }
    bool IsDown(int) const override { return false; }
    bool IsUp(int) const override { return false; }
    void ShowCursor(bool) override {}
    bool IsKeyTriggered(int) const override { return false; }
    Math::Point2D position;
};

Core::SmartPointer<GUI::Button> MakeButton(const char* text, float x, float y, float w, float h) {
    Core::SmartPointer<GUI::Button> button(ENGINE_NEW GUI::Button());
    button->SetText(text);
    // The font's glyphs are white: dark text on the light skin.
    button->SetTextModulationColor({0.12f, 0.12f, 0.16f, 1.0f});
    button->SetControlSize(w, h);
    button->SetPosition({x, y});
    return button;
}

void BuildScene(GUI::HUD& hud) {
    Core::SmartPointer<GUI::Form> settings(ENGINE_NEW GUI::Form());
    settings->SetText("Settings");
    settings->SetControlSize(260, 220);
    settings->SetPosition({30, 140});
    const char* options[] = {"Easy", "Normal", "Hard"};
    for (int i = 0; i < 3; ++i) {
        Core::SmartPointer<GUI::RadioButton> radio(ENGINE_NEW GUI::RadioButton());
        radio->SetName(options[i]);
        radio->SetPosition({20.0f, 130.0f - 30.0f * i});
        settings->AddControl(radio);
        if (i == 1) radio->SetChecked(true);
    }
    settings->AddControl(MakeButton("Apply", 130, 20, 90, 28));
    hud.AddForm(settings);

    Core::SmartPointer<GUI::Form> welcome(ENGINE_NEW GUI::Form());
    welcome->SetText("Welcome");
    welcome->SetControlSize(280, 200);
    welcome->SetPosition({330, 80});
    welcome->AddControl(MakeButton("Play", 30, 90, 100, 32));
    welcome->AddControl(MakeButton("Quit", 150, 90, 100, 32));
    hud.AddForm(welcome);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "guidemo: %s\nUsage: guidemo [--frames N] [--screenshot FILE.png]\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 60;
    std::string screenshot;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if ((arg == "--frames" || arg == "--screenshot") && i + 1 >= argc) return UsageError(arg + " needs a value");
        if (arg == "--frames") {
            frames = std::atoi(argv[++i]);
            if (frames < 1) return UsageError("--frames needs a positive number");
        } else if (arg == "--screenshot") {
            screenshot = argv[++i];
        } else if (arg == "-h" || arg == "--help") {
            std::printf("Usage: guidemo [--frames N] [--screenshot FILE.png]\n");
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
    std::vector<std::uint8_t> last;
    {
        RestingMouse mouse;
        // On the "Play" button of the active form.
        mouse.position = {400, 190};
        GUI::SetInput(&mouse);
        Engine::RenderQueue queue;
        queue.SetRenderer(renderer.Get());
        {
            GUI::HUD hud;
            BuildScene(hud);
            for (int frame = 0; frame < frames; ++frame) {
                renderer->Clear({0.16f, 0.2f, 0.24f, 1.0f}, 1.0f, 0);
                hud.Update(1.0f / 60.0f);
                hud.Render();
                if (frame == frames - 1) last = renderer->ReadPixels();
                renderer->Present();
            }
            hud.Reset();
        }
        GUI::SetInput(nullptr);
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
