// The HUD's update of 210 plain controls, and a GUI frame: 200 skinned controls (nine-slice images, laid out once) and
// 200 lines of text refilled every frame, plus the cursor, queued on the
// render queue; with and without drawing the queue through the OpenGL
// renderer. And a screen of 104 real controls (4 forms of 20 text buttons and
// 4 radio buttons each): the HUD's update and its drawing, a whole GUI frame.
// Run it under Xvfb (or on a desktop): it opens a window.
//
// "engine allocs/frame" counts heap allocations made from this executable's
// code (the GUI, the queue, the engine) during the timed frames: text records
// keep their storage, images refill nothing while unchanged, quads are
// filled in place, so it is 0 once the first frame has run. "driver
// allocs/frame" counts those made from shared libraries (the OpenGL driver).

#include "Engine_BitmapFont.h"
#include "Engine_RenderQueue.h"
#include "Engine_StringRenderContext.h"
#include "Gui_Button.h"
#include "Gui_Cursor.h"
#include "Gui_Form.h"
#include "Gui_Graphics.h"
#include "Gui_GuiImage.h"
#include "Gui_HUD.h"
#include "Gui_Input.h"
#include "Gui_RadioButton.h"
#include "PAL_Process.h"
#include "PAL_Window.h"
#include "Renderer_DisplaySettings.h"
#include "Renderer_IRenderer.h"
#include "Renderer_OGLRenderer.h"

#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "HeapCounter.h"
#include "BuildPaths.h"

using HeapCounter::g_counting;
using HeapCounter::g_driverAllocations;
using HeapCounter::g_engineAllocations;

namespace {

constexpr int kWidth = 1280;
constexpr int kHeight = 768;
constexpr int kControls = 200;

// The window and renderer a drawn GUI frame needs, with the build's resources
// in reach; the renderer goes before the window.
struct GuiWindow {
    GuiWindow() {
        PAL::SetExecutableDirectoryForTesting(ENGINE_BUILD_DIR);
        window = std::make_unique<PAL::Window>(kWidth, kHeight);
        Renderer::DisplaySettings settings(kWidth, kHeight);
        settings.window = window.get();
        renderer = Renderer::CreateRenderer(settings);
    }
    ~GuiWindow() {
        renderer = nullptr;
        window.reset();
        PAL::SetExecutableDirectoryForTesting(nullptr);
    }
    std::unique_ptr<PAL::Window> window;
    Core::SmartPointer<Renderer::IRenderer> renderer;
};

// Times the frames, counting the allocations they make, and reports them
// per frame.
template <typename Frame>
void TimeFrames(benchmark::State& state, Frame&& frame) {
    g_engineAllocations = 0;
    g_driverAllocations = 0;
    for (auto _ : state) {
        g_counting = true;
        frame();
        g_counting = false;
    }
    const double iterations = static_cast<double>(state.iterations());
    state.counters["engine allocs/frame"] = static_cast<double>(g_engineAllocations.load()) / iterations;
    state.counters["driver allocs/frame"] = static_cast<double>(g_driverAllocations.load()) / iterations;
}

void GuiFrame(benchmark::State& state, bool draw) {
    GuiWindow gui;
    Core::SmartPointer<Renderer::IRenderer>& renderer = gui.renderer;
    if (!renderer) {
        state.SkipWithError("no OpenGL renderer (run under Xvfb)");
        return;
    }
    {
        Engine::RenderQueue queue;
        queue.SetRenderer(renderer.Get());
        GUI::Graphics graphics;
        Core::SmartPointer<Engine::BitmapFont> font(ENGINE_NEW Engine::BitmapFont(GUI::GetFontPath("DefaultFont").View()));
        std::vector<Core::SmartPointer<GUI::GuiImage>> images;
        std::vector<Core::SmartPointer<Engine::StringRenderContext>> texts;
        for (int i = 0; i < kControls; ++i) {
            images.emplace_back(ENGINE_NEW GUI::GuiImage(GUI::GetSkinPath("DefaultButtonSkin").View(), {90, 28}));
            images.back()->SetPosition({static_cast<float>(i % 12 * 100), static_cast<float>(i / 12 * 40)});
            texts.emplace_back(ENGINE_NEW Engine::StringRenderContext());
        }
        GUI::CursorManager cursors;
        Core::SmartPointer<GUI::Cursor> arrow(ENGINE_NEW GUI::Cursor(GUI::GetCursorPath("Arrow.png").View()));
        arrow->SetHotSpot({0, 32});
        cursors.SetCursor(arrow);
        const GUI::NRectangle clip(0, 0, kWidth, kHeight);
        const std::string label = "Button label";

        auto frame = [&] {
            for (int i = 0; i < kControls; ++i) {
                images[i]->Draw(clip);
                graphics.Reset();
                const Math::Point2D& p = images[i]->GetPosition();
                graphics.DrawText(*texts[i], p.x + 6, p.y + 2, label, font);
                graphics.SubmitText(texts[i]);
            }
            cursors.Update(0);
            if (draw) {
                queue.DrawScreenObjects();
                glFinish();
            } else {
                queue.ClearScreenObjects();
            }
        };
        frame();
        TimeFrames(state, frame);
        state.SetItemsProcessed(state.iterations() * kControls);
    }
}

// The HUD's update over 10 forms of 20 controls each: input, events, focus, hovering and layout, no drawing (plain
// controls draw nothing).
void BM_HudUpdate(benchmark::State& state) {
    PAL::SetExecutableDirectoryForTesting(ENGINE_BUILD_DIR);
    {
        GUI::HUD hud;
        for (int f = 0; f < 10; ++f) {
            Core::SmartPointer<GUI::Control> form(ENGINE_NEW GUI::Control({f * 100.0f, 0.0f}, {120.0f, 400.0f}));
            for (int c = 0; c < 20; ++c)
                form->AddControl(Core::SmartPointer<GUI::Control>(
                    ENGINE_NEW GUI::Control({5.0f, c * 20.0f}, {100.0f, 18.0f})));
            hud.AddForm(form);
        }
        hud.Update(0.016f);
        g_engineAllocations = 0;
        for (auto _ : state) {
            g_counting = true;
            hud.Update(0.016f);
            g_counting = false;
        }
        state.SetItemsProcessed(state.iterations() * 210);
        state.counters["engine allocs/frame"] =
            static_cast<double>(g_engineAllocations.load()) / static_cast<double>(state.iterations());
    }
    PAL::SetExecutableDirectoryForTesting(nullptr);
}
BENCHMARK(BM_HudUpdate)->Unit(benchmark::kMicrosecond);

// 4 forms, each with its close box, 20 text buttons and 4 radio buttons: 104
// controls. A frame is the HUD's update (which queues every screen record)
// and its drawing, finished.
void BM_GuiScreen104(benchmark::State& state) {
    GuiWindow gui;
    Core::SmartPointer<Renderer::IRenderer>& renderer = gui.renderer;
    if (!renderer) {
        state.SkipWithError("no OpenGL renderer (run under Xvfb)");
        return;
    }
    {
        // The pointer rests outside every control.
        GUI::RestingInput input({1270.0f, 760.0f});
        GUI::SetInput(&input);
        Engine::RenderQueue queue;
        queue.SetRenderer(renderer.Get());
        GUI::HUD hud;
        int controls = 0;
        for (int f = 0; f < 4; ++f) {
            Core::SmartPointer<GUI::Form> form(ENGINE_NEW GUI::Form());
            form->SetText("Form " + std::to_string(f + 1));
            form->SetControlSize(310, 740);
            form->SetPosition({f * 318.0f + 4.0f, 14.0f});
            controls += 2;
            for (int b = 0; b < 20; ++b) {
                Core::SmartPointer<GUI::Button> button(ENGINE_NEW GUI::Button());
                button->SetText("Button " + std::to_string(b + 1));
                button->SetControlSize(140, 30);
                button->SetPosition({5.0f + (b % 2) * 150.0f, 120.0f + (b / 2) * 58.0f});
                form->AddControl(button);
                ++controls;
            }
            for (int r = 0; r < 4; ++r) {
                Core::SmartPointer<GUI::RadioButton> radio(ENGINE_NEW GUI::RadioButton());
                radio->SetPosition({20.0f + r * 60.0f, 40.0f});
                form->AddControl(radio);
                ++controls;
            }
            hud.AddForm(form);
        }
        auto frame = [&] {
            hud.Update(0.016f);
            hud.Render();
            glFinish();
        };
        frame();
        frame();
        hud.Update(0.016f);
        const int records = queue.GetScreenObjectCount();
        hud.Render();
        queue.ResetBatchStatistics();
        TimeFrames(state, frame);
        state.SetItemsProcessed(state.iterations() * controls);
        state.counters["controls"] = controls;
        state.counters["screen records/frame"] = records;
        state.counters["draws/frame"] =
            queue.GetBatchStatistics().screenDraws / static_cast<double>(state.iterations());
        hud.Reset();
        GUI::SetInput(nullptr);
    }
}
BENCHMARK(BM_GuiScreen104)->Unit(benchmark::kMillisecond);

void BM_GuiFrameQueue(benchmark::State& state) { GuiFrame(state, false); }
void BM_GuiFrameDrawn(benchmark::State& state) { GuiFrame(state, true); }
BENCHMARK(BM_GuiFrameQueue)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_GuiFrameDrawn)->Unit(benchmark::kMillisecond);

}  // namespace
