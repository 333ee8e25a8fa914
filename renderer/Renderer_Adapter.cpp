/*
 * Lists the modes of display 0 through an SDL back-end, indexes them by depth, size and refresh
 * rate so a request can be matched to the nearest listed mode, and switches a window into that
 * mode for full screen and back. Adapter owns the back-end and a DisplayModes built from its list,
 * and relists whenever that list is empty, so calls made after the video subsystem starts still
 * see modes. A switch runs FindBestMode, then the back-end's TestMode, then SetMode;
 * displayModeChanged_ records whether this adapter made the switch. CreateAdapter records the new
 * adapter in g_adapter, GetAdapter hands it out while it still has references, and AdapterHandle
 * creates one only when none can be reached.
 */
#include "Renderer_Adapter.h"

#include "PAL_Window.h"

#include <SDL.h>

#include <iterator>

namespace Renderer {

namespace {

// The single adapter. A plain pointer: the handles' counted references keep
// the adapter alive, and its destructor clears the record.
Adapter* g_adapter = nullptr;

// Bits per pixel come from the pixel format through SDL_BITSPERPIXEL; width, height and refresh
// rate are copied unchanged.
DisplayMode FromSDL(const SDL_DisplayMode& mode) {
    return {mode.w, mode.h, static_cast<std::int32_t>(SDL_BITSPERPIXEL(mode.format)), mode.refresh_rate};
}

class SDLDisplayBackend : public DisplayBackend {
public:
    // Rebuilds both lists on every call: the returned DisplayMode list and modes_, which keeps the
    // SDL modes with their pixel formats for TestMode and SetMode. A mode SDL fails to report is
    // skipped in both lists, and with video down both come back empty.
    std::vector<DisplayMode> EnumerateModes() override {
        modes_.clear();
        std::vector<DisplayMode> modes;
        if (!SDL_WasInit(SDL_INIT_VIDEO)) return modes;
        const int count = SDL_GetNumDisplayModes(0);
        for (int i = 0; i < count; ++i) {
            SDL_DisplayMode mode;
            if (SDL_GetDisplayMode(0, i, &mode) != 0) continue;
            modes.push_back(FromSDL(mode));
            modes_.push_back(mode);
        }
        return modes;
    }

    DisplayMode GetDesktopMode() override { return DisplayModes::GetCurrentDisplayMode(); }

    bool TestMode(const DisplayMode& mode) override {
        // A test made before any listing lists first; if the display still reports nothing, every
        // test fails.
        if (modes_.empty()) EnumerateModes();
        for (const SDL_DisplayMode& listed : modes_)
            if (FromSDL(listed) == mode) return true;
        return false;
    }

    bool SetMode(PAL::Window* window, const DisplayMode& mode) override {
        SDL_Window* native = window ? window->GetNativeHandle() : nullptr;
        if (!native) return false;
        // The listed mode carries SDL's pixel format; a mode from elsewhere
        // goes through SDL's own nearest match.
        SDL_DisplayMode wanted{};
        bool found = false;
        // The match is made after conversion, so SDL modes that differ only in pixel format all
        // match the same DisplayMode, and the first one listed is used.
        for (const SDL_DisplayMode& listed : modes_) {
            if (FromSDL(listed) == mode) {
                wanted = listed;
                found = true;
                break;
            }
        }
        if (!found) {
            SDL_DisplayMode request{};
            request.w = mode.width;
            request.h = mode.height;
            request.refresh_rate = mode.refreshRate;
            // The requested depth is not passed on here, so only size and refresh rate steer SDL's
            // nearest match.
            if (!SDL_GetClosestDisplayMode(0, &request, &wanted)) return false;
        }
        // The window is given the mode before it goes full screen, so that the full-screen switch
        // uses this mode.
        if (SDL_SetWindowDisplayMode(native, &wanted) != 0) return false;
        return SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN) == 0;
    }

    bool RestoreMode(PAL::Window* window) override {
        SDL_Window* native = window ? window->GetNativeHandle() : nullptr;
        if (!native) return false;
        return SDL_SetWindowFullscreen(native, 0) == 0;
    }

private:
    std::vector<SDL_DisplayMode> modes_;
};

}  // namespace

// ---------------------------------------------------------------------------
// DisplayModes

DisplayModes::DisplayModes(std::vector<DisplayMode> modes) : modes_(std::move(modes)) {
    // A duplicate mode stays in modes_ but collapses in the index, because each rate set keeps a
    // value only once.
    for (const DisplayMode& mode : modes_)
        index_[mode.bitsPerPixel][{mode.width, mode.height}].insert(mode.refreshRate);
}

bool DisplayModes::Contains(const DisplayMode& mode) const {
    for (const DisplayMode& listed : modes_)
        if (listed == mode) return true;
    return false;
}

bool DisplayModes::FindBestMode(const DisplayMode& request, DisplayMode& best) const {
    // best is set first, so a false return leaves it equal to the request.
    best = request;
    // Each level of the index holds at least one entry for every key it has,
    // so only the top level can be empty.
    if (index_.empty()) return false;

    // Example with modes 640x480x16@60, 800x600x32@60, 800x600x32@75 and 1024x768x32@60: a request
    // for 800x600x24@70 takes depth 32 (first not below 24), size 800x600, and rate 75 (first not
    // below 70).
    auto depth = index_.lower_bound(request.bitsPerPixel);
    if (depth == index_.end()) depth = std::prev(index_.end());
    const auto& sizes = depth->second;

    auto size = sizes.lower_bound({request.width, request.height});
    // No size at or above the request falls back to the largest: 1280x1024x32@60 in the example
    // above gives 1024x768x32@60.
    if (size == sizes.end()) size = std::prev(sizes.end());
    const auto& rates = size->second;

    auto rate = rates.lower_bound(request.refreshRate);
    if (rate == rates.end()) rate = std::prev(rates.end());

    // Every part comes from index keys reached through one path, so the result is always a
    // combination that was listed.
    best = {size->first.first, size->first.second, depth->first, *rate};
    return true;
}

DisplayMode DisplayModes::GetCurrentDisplayMode() {
    SDL_DisplayMode mode;
    if (!SDL_WasInit(SDL_INIT_VIDEO) || SDL_GetDesktopDisplayMode(0, &mode) != 0) return {};
    return FromSDL(mode);
}

std::unique_ptr<DisplayBackend> CreateSDLDisplayBackend() { return std::make_unique<SDLDisplayBackend>(); }

// ---------------------------------------------------------------------------
// Adapter

CORE_IMPLEMENT_CLASS_NAME(Renderer::Adapter, "Renderer::Adapter")

Adapter::Adapter(std::unique_ptr<DisplayBackend> backend) : backend_(std::move(backend)) {
    // A null back-end falls back to SDL.
    if (!backend_) backend_ = CreateSDLDisplayBackend();
    // With video not yet up, this listing can be empty; GetDisplayModes then lists again.
    LoadModes();
}

Adapter::~Adapter() {
    // The record is cleared only when it points here, so destroying an older adapter leaves a
    // newer record intact.
    if (g_adapter == this) g_adapter = nullptr;
}

void Adapter::LoadModes() {
    modes_ = DisplayModes(backend_->EnumerateModes());
    // desktop_ is reread with every listing, so it shows the desktop as it was at the last
    // listing.
    desktop_ = backend_->GetDesktopMode();
}

const DisplayModes& Adapter::GetDisplayModes() {
    // A display that could not list its modes yet (no video subsystem when
    // the adapter was made) is asked again.
    if (modes_.IsEmpty()) LoadModes();
    return modes_;
}

DisplayMode Adapter::GetDesktopMode() {
    // Called for its side effect: lists the modes and the desktop mode when the list is still
    // empty.
    GetDisplayModes();
    return desktop_;
}

bool Adapter::FindBestMode(const DisplayMode& request, DisplayMode& best) {
    return GetDisplayModes().FindBestMode(request, best);
}

bool Adapter::TestRequestedMode() {
    DisplayMode best;
    // The best match is tested rather than the request itself, so a request that is not listed can
    // still pass.
    return FindBestMode(requested_, best) && backend_->TestMode(best);
}

bool Adapter::ApplyDisplayMode(const DisplayMode& mode) {
    DisplayMode best;
    // With no modes, FindBestMode fails and the back-end is never asked.
    if (!FindBestMode(mode, best) || !backend_->TestMode(best)) return false;
    return backend_->SetMode(window_, best);
}

bool Adapter::SetFullScreenMode(bool on) {
    if (on) {
        // When the display is already switched, nothing is applied again; when the switch fails,
        // the flag stays false and the call returns false.
        if (!displayModeChanged_ && ApplyDisplayMode(requested_)) displayModeChanged_ = true;
    } else {
        // Only a switch this adapter made is undone; when the restore fails, the flag stays set so
        // that a later off can try again.
        if (displayModeChanged_ && backend_->RestoreMode(window_)) displayModeChanged_ = false;
    }
    // Example: on while already switched gives true, and off when never switched gives false ==
    // false, which is also true.
    return displayModeChanged_ == on;
}

Core::SmartPointer<Adapter> CreateAdapter(std::unique_ptr<DisplayBackend> backend) {
    Core::SmartPointer<Adapter> adapter(ENGINE_NEW Adapter(std::move(backend)));
    // Replaces any earlier record.
    g_adapter = adapter.Get();
    return adapter;
}

Core::SmartPointer<Adapter> GetAdapter() {
    // A count of 0 means the adapter is being destroyed (or nobody took it
    // yet): a reference made now would destroy it a second time.
    if (!g_adapter || g_adapter->GetRefCount() <= 0) return nullptr;
    return Core::SmartPointer<Adapter>(g_adapter);
}

AdapterHandle::AdapterHandle() : AdapterHandle(nullptr) {}

AdapterHandle::AdapterHandle(std::unique_ptr<DisplayBackend> backend) : adapter_(GetAdapter()) {
    // The back-end is only moved out here, so when an adapter already exists it is dropped along
    // with the parameter.
    if (!adapter_) adapter_ = CreateAdapter(std::move(backend));
}

}  // namespace Renderer
