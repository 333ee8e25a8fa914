#pragma once
// Renderer::Adapter: what the display offers (its modes and the desktop
// mode), the choice of the mode nearest to a request, and the switch of the
// display into that mode for full screen and back.
//
// One adapter exists at a time. Renderer::AdapterHandle keeps it alive: the
// first handle creates it, later handles share it, and the last one to go
// destroys it. Renderer::GetAdapter reaches it from anywhere.
//
// The display itself sits behind Renderer::DisplayBackend, so that the mode
// choice and the full-screen switch can be driven by a scripted display in
// tests. The SDL back-end:
//   - lists the modes of display 0 (SDL_GetDisplayMode), bits per pixel being
//     SDL_BITSPERPIXEL of the mode's format; under Xvfb that is one mode, the
//     screen itself, with refresh rate 0;
//   - "tests" a mode by finding it in that list (X11 has no dry run);
//   - switches by giving the window the mode and making it full screen, which
//     is why the adapter needs the window (SetWindow); SDL puts the desktop
//     mode back itself when the window leaves full screen.
// Modes are listed on first use, once the video subsystem is up (the window
// starts it), so an adapter made before the window still sees them.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace PAL {
class Window;
}

namespace Renderer {

struct DisplayMode {
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t bitsPerPixel = 0;
    std::int32_t refreshRate = 0;  // Hz; 0 when the display does not say

    bool operator==(const DisplayMode&) const = default;
};

// Every mode of the display, in the order it reports them, and an index:
// bits per pixel -> (width, height) -> refresh rates, each level ascending.
class DisplayModes {
public:
    DisplayModes() = default;
    explicit DisplayModes(std::vector<DisplayMode> modes);

    const std::vector<DisplayMode>& GetModes() const { return modes_; }
    bool IsEmpty() const { return modes_.empty(); }
    bool Contains(const DisplayMode& mode) const;

    // The mode nearest to `request`:
    //   depth: the first listed depth not below the request, else the largest;
    //   size: of that depth, the first (width, height) not below the request,
    //     width compared first (so the same width with the next larger height
    //     comes before a larger width), else the largest;
    //   rate: of that depth and size, the first not below the request, else
    //     the highest.
    // With no modes at all the request comes back unchanged and the result
    // is false.
    bool FindBestMode(const DisplayMode& request, DisplayMode& best) const;

    // The desktop mode of display 0 (zeros when the video subsystem is not
    // up).
    static DisplayMode GetCurrentDisplayMode();

private:
    std::vector<DisplayMode> modes_;
    std::map<std::int32_t, std::map<std::pair<std::int32_t, std::int32_t>, std::set<std::int32_t>>> index_;
};

// The display as the adapter sees it.
class DisplayBackend {
public:
    virtual ~DisplayBackend() = default;
    // The modes of the display; empty when it cannot say (yet).
    virtual std::vector<DisplayMode> EnumerateModes() = 0;
    virtual DisplayMode GetDesktopMode() = 0;
    // Whether the display could switch to `mode`.
    virtual bool TestMode(const DisplayMode& mode) = 0;
    // Switches the display to `mode` with `window` covering it.
    virtual bool SetMode(PAL::Window* window, const DisplayMode& mode) = 0;
    // Puts the desktop mode back and returns `window` to a normal window.
    virtual bool RestoreMode(PAL::Window* window) = 0;
};

// The real display, through SDL.
std::unique_ptr<DisplayBackend> CreateSDLDisplayBackend();

// What a renderer asks of its window's pixel format. On Linux SDL fixes the
// visual when the window is created; the renderer records here what it got.
struct PixelFormatDescription {
    std::int32_t index = 0;  // 0 in a request
    std::int32_t colorBits = 0;
    std::int32_t redBits = 0;
    std::int32_t greenBits = 0;
    std::int32_t blueBits = 0;
    std::int32_t alphaBits = 0;
    std::int32_t depthBits = 0;
    std::int32_t stencilBits = 0;
    std::int32_t samples = 0;
    bool sampleBuffers = false;
    std::int32_t swapMethod = 0;  // 1 exchange, 2 copy, 3 undefined, 0 not stated
};

class Adapter : public Core::Object {
    CORE_DECLARE_CLASS_NAME(Adapter)
public:
    static constexpr DisplayMode kDefaultRequestedMode = {100, 100, 16, 60};

    // Null gives the SDL back-end.
    explicit Adapter(std::unique_ptr<DisplayBackend> backend = nullptr);
    // Clears the single-adapter record first, so that nothing reaches an
    // adapter that is going away.
    ~Adapter() override;

    // The display's modes (listed on first use).
    const DisplayModes& GetDisplayModes();
    // The desktop mode as it was when the modes were listed.
    DisplayMode GetDesktopMode();

    void SetRequestedMode(const DisplayMode& mode) { requested_ = mode; }
    const DisplayMode& GetRequestedMode() const { return requested_; }
    // The best match of the requested mode; false (and the request) when the
    // display lists no modes.
    bool FindBestMode(const DisplayMode& request, DisplayMode& best);
    // Whether the display could switch to the best match of the requested
    // mode; false when it lists none.
    bool TestRequestedMode();

    // The window a full-screen switch makes cover the display.
    void SetWindow(PAL::Window* window) { window_ = window; }
    PAL::Window* GetWindow() const { return window_; }

    // On: when the display is not switched yet, switches it to the best
    // match of the requested mode (ApplyDisplayMode). Off: when this adapter
    // switched it, puts the desktop mode back. Anything else does nothing.
    // Returns whether the display now is as asked.
    bool SetFullScreenMode(bool on);
    // Finds the best match of `mode`, tests it and only then switches to it.
    bool ApplyDisplayMode(const DisplayMode& mode);
    bool IsDisplayModeChanged() const { return displayModeChanged_; }

    // Offers and lists that only a driver with pixel-format and swap-control
    // extensions would fill; with SDL they stay empty and false. (The
    // renderer decides about vertical sync itself.)
    bool IsSwapControlOffered() const { return swapControlOffered_; }
    bool IsMultisamplingOffered() const { return multisamplingOffered_; }
    const std::vector<PixelFormatDescription>& GetPixelFormats() const { return pixelFormats_; }
    const std::vector<std::int32_t>& GetSampleCounts() const { return sampleCounts_; }
    const std::vector<std::string>& GetExtensions() const { return extensions_; }

private:
    void LoadModes();

    std::unique_ptr<DisplayBackend> backend_;
    bool swapControlOffered_ = false;
    bool displayModeChanged_ = false;
    bool multisamplingOffered_ = false;
    DisplayModes modes_;
    DisplayMode requested_ = kDefaultRequestedMode;
    DisplayMode desktop_;
    std::vector<PixelFormatDescription> pixelFormats_;
    std::vector<std::int32_t> sampleCounts_;
    std::vector<std::string> extensions_;
    PAL::Window* window_ = nullptr;
};

// Makes a new adapter the single one. Null gives the SDL back-end.
Core::SmartPointer<Adapter> CreateAdapter(std::unique_ptr<DisplayBackend> backend = nullptr);

// The single adapter, or none: before one was made, after it was destroyed
// and while it is being destroyed.
Core::SmartPointer<Adapter> GetAdapter();

// Keeps the single adapter alive; the first handle creates it.
class AdapterHandle {
public:
    // Takes the existing adapter, or creates one on the SDL display.
    AdapterHandle();
    // Takes the existing adapter, or creates one on `backend` (which is
    // dropped when an adapter exists already).
    explicit AdapterHandle(std::unique_ptr<DisplayBackend> backend);
    ~AdapterHandle() = default;

    AdapterHandle(const AdapterHandle&) = default;
    AdapterHandle& operator=(const AdapterHandle&) = default;

    Adapter* operator->() const { return adapter_.Get(); }
    Adapter& operator*() const { return *adapter_; }
    Adapter* Get() const { return adapter_.Get(); }

private:
    Core::SmartPointer<Adapter> adapter_;
};

}  // namespace Renderer
