#include "Engine_RenderingApplication.h"

#include "Engine_FontCache.h"

#include "PAL_ThreadManager.h"
#include "Renderer_OGLRenderer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace Engine {

namespace {

RenderingApplication* g_renderingApplication = nullptr;
FontCache* g_currentFontCache = nullptr;

ApplicationSettings Effective(ApplicationSettings settings) {
    settings.width = std::max(settings.width, 1);
    settings.height = std::max(settings.height, 1);
    if (IsWindowedForced()) settings.fullScreen = false;
    return settings;
}

// The window is made without multisampling: an X11 visual with more samples
// than the driver has cannot be created at all, and the window would take
// the process with it. The renderer asks for the samples itself and falls
// back to none.
PAL::GLAttributes WindowAttributes() {
    Renderer::DisplaySettings settings;
    settings.multisampleCount = 0;
    return Renderer::GLAttributesFor(settings);
}

}  // namespace

bool IsWindowedForced() {
    const char* value = std::getenv("ENGINE_FORCE_WINDOWED");
    return value && *value && std::strcmp(value, "0") != 0;
}

CORE_IMPLEMENT_CLASS_NAME(Engine::RenderingApplication, "Engine::RenderingApplication")

RenderingApplication::RenderingApplication(const ApplicationSettings& requested, const RenderingParts& parts)
    : window_(Effective(requested).width, Effective(requested).height, WindowAttributes()) {
    const ApplicationSettings settings = Effective(requested);

    g_renderingApplication = this;
    fontCache_ = ENGINE_NEW FontCache();
    g_currentFontCache = fontCache_;

    if (settings.fullScreen) {
        window_.SetDecorated(false);
        window_.SetPosition(0, 0);
        window_.SetClientSize(settings.width, settings.height);
        window_.SetTopMost(true);
    }
    window_.SetResizable(false);
    window_.SetMaximizeBox(false);
    window_.SetVisible(true);
    window_.SetCloseCallback(&RenderingApplication::OnWindowClose);

    mouse_ = parts.createMouse ? parts.createMouse() : Input::CreateMouse();
    if (mouse_) mouse_->SetWindowHandle(window_.GetNativeHandle());
    keyboard_ = parts.createKeyboard ? parts.createKeyboard() : Input::CreateKeyboard();

    Renderer::DisplaySettings display(settings.width, settings.height);
    const Renderer::DisplayMode desktop = adapter_->GetDesktopMode();
    if (desktop.bitsPerPixel > 0) display.colorBits = desktop.bitsPerPixel;
    display.depthBits = 24;
    display.stencilBits = 8;
    display.refreshRate = settings.refreshRate;
    display.multisampleCount = settings.multisampleCount;
    display.fullScreen = settings.fullScreen;
    display.verticalSync = settings.vSync;
    display.window = &window_;
    renderer_ = parts.createRenderer ? parts.createRenderer(display) : Renderer::CreateRenderer(display);

    // A new GL surface may have replaced the native window.
    if (mouse_) mouse_->SetWindowHandle(window_.GetNativeHandle());
    // The display could not give full screen: a normal window then.
    if (settings.fullScreen && !IsFullScreen()) {
        window_.SetTopMost(false);
        window_.SetDecorated(true);
    }
}

RenderingApplication::~RenderingApplication() {
    // The fonts' atlases go while the renderer's GL context still lives.
    fontCache_->Clear();
    renderer_ = nullptr;
    keyboard_ = nullptr;
    mouse_ = nullptr;
    if (g_currentFontCache == fontCache_) g_currentFontCache = nullptr;
    delete fontCache_;
    fontCache_ = nullptr;
    if (g_renderingApplication == this) g_renderingApplication = nullptr;
    // The window, then the adapter handle, go with the members.
}

RenderingApplication* RenderingApplication::GetInstance() { return g_renderingApplication; }

FontCache* GetCurrentFontCache() { return g_currentFontCache; }

void RenderingApplication::OnWindowClose(PAL::Window*, bool* veto) {
    Application::Exit();
    // Exit has posted the quit message; the window's own would be left in
    // the queue and end the next message loop at once.
    if (veto) *veto = true;
}

void RenderingApplication::BeginFrame() { frameStopwatch_.Start(); }

void RenderingApplication::EndFrame() {
    if (renderer_) renderer_->Present();
    // A frame that was never begun is measured from here, so that the wait
    // below has a running clock to wait on.
    if (!frameStopwatch_.IsRunning()) frameStopwatch_.Start();
    if (frameRateLocked_) {
        while (frameStopwatch_.GetElapsed() < targetFrameTime_) Idle();
    }
    const double elapsed = frameStopwatch_.GetElapsed();
    if (elapsed > 0.0) currentFrameRate_ = 1000.0 / elapsed;
    frameStopwatch_.Reset();
}

void RenderingApplication::Idle() {
    const double remaining = targetFrameTime_ - frameStopwatch_.GetElapsed();
    PAL::ThreadManager::Sleep(remaining > 2.0 ? 1u : 0u, nullptr);
}

void RenderingApplication::SetDesiredFrameRate(double framesPerSecond) {
    if (!(framesPerSecond > 0.0) || !std::isfinite(framesPerSecond)) return;
    desiredFrameRate_ = framesPerSecond;
    targetFrameTime_ = 1000.0 / framesPerSecond;
}

void RenderingApplication::ToggleFullScreen(bool wanted) {
    if (renderer_ && renderer_->GetDisplaySettings().fullScreen != wanted) renderer_->ToggleFullScreen();
}

bool RenderingApplication::IsFullScreen() const {
    return renderer_ && renderer_->GetDisplaySettings().fullScreen;
}

void RenderingApplication::AutoToggleFullScreen() {
    if (renderer_) renderer_->ToggleFullScreen();
}

void RenderingApplication::SetVSync(bool enabled) {
    if (renderer_) renderer_->EnableVSync(enabled);
}

bool RenderingApplication::IsVSync() const { return renderer_ && renderer_->IsVSyncEnabled(); }

}  // namespace Engine
