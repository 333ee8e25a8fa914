#include "Renderer_OGLRenderer.h"

#include "Renderer_BufferObjectOGL.h"
#include "Renderer_ITexture.h"
#include "Renderer_IBufferObject.h"
#include "Renderer_Light.h"
#include "Renderer_OGLInternal.h"
#include "Renderer_Surface.h"
#include "Renderer_TextureCache.h"

#include <GL/gl.h>
#include <GL/glu.h>
#include <GL/glx.h>
#include <SDL.h>

#include <malloc.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace Renderer {

namespace {

// The renderer CreateRenderer made the single one; its destructor gives the
// record up before anything else happens.
OGLRenderer* g_created = nullptr;

bool g_reportedNoVSync = false;

// Renderers number their epochs from one counter, so that no texture record
// made under an earlier renderer (or context) passes for a current one.
std::uint32_t g_textureEpoch = 0;

}  // namespace

std::uint32_t NextTextureEpoch() {
    if (++g_textureEpoch == 0) ++g_textureEpoch;
    return g_textureEpoch;
}

PAL::GLAttributes GLAttributesFor(const DisplaySettings& settings, PAL::GLAttributes base) {
    base.depthBits = settings.depthBits;
    base.stencilBits = settings.stencilBits;
    base.samples = settings.multisampleCount > 0 ? settings.multisampleCount : 0;
    base.doubleBuffer = true;
    return base;
}

CORE_IMPLEMENT_CLASS_NAME(Renderer::OGLRenderer, "Renderer::OGLRenderer")

// ---------------------------------------------------------------------------
// Start-up and shut-down

OGLRenderer::OGLRenderer(const DisplaySettings& settings) : settings_(settings) {
    // A software driver builds every frame in large blocks it frees again at
    // the swap; with the C library's default thresholds those go back to the
    // system each frame and are faulted in again in the next. Keep them, and
    // the pictures' decoding and level buffers too (a 2048 x 2048 picture's
    // are 16 MB each): mapped afresh for every picture, their page faults
    // cost a level build as much as the work done in them.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 64 * 1024 * 1024);
    arraySent_.fill(-1);
    textureEpoch_ = NextTextureEpoch();
    contextNumber_ = NextTextureEpoch();
    viewport_ = {0, 0, settings_.width, settings_.height, 0.0f, 1.0f};
    drawableWidth_ = settings_.width;
    drawableHeight_ = settings_.height;
    windowWidth_ = settings_.width;
    windowHeight_ = settings_.height;

    // The surface first: giving the window another one replaces its native
    // window, which would drop a full-screen switch made before.
    CreateContext();
    SetLiveContextNumber(contextNumber_);

    adapter_->SetWindow(settings_.window);
    if (settings_.fullScreen) {
        if (!ChooseFullScreenMode() || !adapter_->SetFullScreenMode(true)) settings_.fullScreen = false;
    }

    FillExtensions();
    DetectFeatures();
    SetVSync();
    ApplyFixedSettings();

    SetWorldMatrix(Math::Matrix4());
    SetViewMatrix(Math::Matrix4());
    SetProjectionMatrix(Math::Matrix4());
    if (multitexture_ && unitCount_ > 0) ActivateUnit(0);
    activeUnit_ = 0;
    textureMatrices_[0] = Math::Matrix4();
    glMatrixMode(GL_TEXTURE);
    glLoadMatrixf(textureMatrices_[0].m);

    if (settings_.fullScreen && !PlacePicture()) {
        adapter_->SetFullScreenMode(false);
        settings_.fullScreen = false;
        PlacePicture();
    }
    if (settings_.fullScreen) {
            ClearWholeDrawable();
    }
    SetViewport({0, 0, settings_.width, settings_.height, 0.0f, 1.0f});
    // A new depth buffer holds whatever the driver left there (0.0 on
    // software GL, which rejects every depth-tested fragment).
    ClearDepthAndStencil();

    textureCache_ = std::make_unique<TextureCache>();
}

OGLRenderer::~OGLRenderer() {
    if (g_created == this) {
        g_created = nullptr;
        SetRenderer(nullptr);
    }
    // Textures, buffers and queued surfaces may hold the last reference to
    // objects that free OpenGL names: let them go while the context exists.
    rasterQueue_.clear();
    for (auto& texture : textures_) texture = nullptr;
    for (auto& light : lights_) light = nullptr;
    for (auto& buffer : vertexBuffers_) buffer = nullptr;
    indexBuffer_ = nullptr;
    ReleaseReducedBuffer();
    // Buffer objects held elsewhere outlive the context: from now on they
    // leave OpenGL alone.
    if (GetLiveContextNumber() == contextNumber_) SetLiveContextNumber(0);

    textureCache_.reset();
    context_ = nullptr;
    if (settings_.fullScreen) adapter_->SetFullScreenMode(false);
    if (adapter_->GetWindow() == settings_.window) adapter_->SetWindow(nullptr);
}

void OGLRenderer::CreateContext() {
    PAL::Window* window = settings_.window;
    PAL::GLAttributes wanted = GLAttributesFor(settings_, window->GetGLAttributes());
    if (!window->SetGLAttributes(wanted) && wanted.samples > 0) {
        wanted.samples = 0;
        window->SetGLAttributes(wanted);
    }
    const bool multisampled = window->GetGLAttributes().samples > 0;
    context_ = ENGINE_NEW RenderingContext(window, multisampled);
    if (!context_->IsValid()) {
        // Retried once without multisampling; failing again is fatal.
        wanted = window->GetGLAttributes();
        wanted.samples = 0;
        window->SetGLAttributes(wanted);
        context_ = ENGINE_NEW RenderingContext(window);
    }
    context_->MakeCurrent();

    // Record what the surface turned out to be.
    auto attribute = [](SDL_GLattr name) {
        int value = 0;
        SDL_GL_GetAttribute(name, &value);
        return value;
    };
    pixelFormat_.index = 1;
    pixelFormat_.redBits = attribute(SDL_GL_RED_SIZE);
    pixelFormat_.greenBits = attribute(SDL_GL_GREEN_SIZE);
    pixelFormat_.blueBits = attribute(SDL_GL_BLUE_SIZE);
    pixelFormat_.alphaBits = attribute(SDL_GL_ALPHA_SIZE);
    pixelFormat_.colorBits = pixelFormat_.redBits + pixelFormat_.greenBits + pixelFormat_.blueBits +
                             pixelFormat_.alphaBits;
    pixelFormat_.depthBits = attribute(SDL_GL_DEPTH_SIZE);
    pixelFormat_.stencilBits = attribute(SDL_GL_STENCIL_SIZE);
    pixelFormat_.sampleBuffers = attribute(SDL_GL_MULTISAMPLEBUFFERS) > 0;
    pixelFormat_.samples = pixelFormat_.sampleBuffers ? attribute(SDL_GL_MULTISAMPLESAMPLES) : 0;
    pixelFormat_.swapMethod = 1;
    settings_.multisampleCount = pixelFormat_.samples;
    window->SetPixelFormat(pixelFormat_.index);
}

void OGLRenderer::FillExtensions() {
    SetExtensions(SplitExtensionString(reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS))));
    gluExtensions_ = SplitExtensionString(reinterpret_cast<const char*>(gluGetString(GLU_EXTENSIONS)));
    windowSystemExtensions_.clear();
}

void OGLRenderer::DetectFeatures() {
    const GLEntryPoints& entry = GetGLEntryPoints();
    multitexture_ = HasExtension("GL_ARB_multitexture") && entry.activeTexture && entry.clientActiveTexture;
    unitCount_ = 1;
    if (multitexture_) {
        GLint units = 1;
        glGetIntegerv(GL_MAX_TEXTURE_UNITS_ARB, &units);
        // Units past the renderer's slots are never selected (the records
        // of what each unit holds have as many entries as there are slots).
        unitCount_ = std::clamp(static_cast<int>(units), 1, kTextureUnitCount);
    }
    bufferObjects_ = HasExtension("GL_ARB_vertex_buffer_object") && entry.genBuffers && entry.bindBuffer &&
                     entry.bufferData && entry.deleteBuffers;

    // The version string starts "major.minor".
    int major = 0, minor = 0;
    if (const char* version = reinterpret_cast<const char*>(glGetString(GL_VERSION)))
        if (std::sscanf(version, "%d.%d", &major, &minor) != 2) major = minor = 0;
    const bool version14 = major > 1 || (major == 1 && minor >= 4);
    const bool extensionFramebuffers = HasExtension("GL_EXT_framebuffer_object");
    const bool framebuffers = extensionFramebuffers || HasExtension("GL_ARB_framebuffer_object");
    const bool separateBlend = version14 || HasExtension("GL_EXT_blend_func_separate");
    LoadFramebufferEntryPoints(extensionFramebuffers, !version14);
    reducedDraw_ = framebuffers && separateBlend && entry.genFramebuffers && entry.deleteFramebuffers &&
                   entry.bindFramebuffer && entry.framebufferTexture2D && entry.checkFramebufferStatus &&
                   entry.blendFuncSeparate;
    powerOfTwoTextures_ = major < 2 && !HasExtension("GL_ARB_texture_non_power_of_two");
}

void OGLRenderer::ApplyFixedSettings() {
    glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
    glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
    glHint(GL_FOG_HINT, GL_NICEST);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glEnable(GL_LINE_SMOOTH);
    glEnable(GL_POINT_SMOOTH);
}

void OGLRenderer::SetVSync() {
    // The driver's answer is the only test there is: X servers without the
    // swap-control extensions (Xvfb among them) refuse, and then the flag is
    // kept and frames are simply not synchronised.
    swapControl_ = SDL_GL_SetSwapInterval(settings_.verticalSync ? 1 : 0) == 0;
    if (!swapControl_ && settings_.verticalSync && !g_reportedNoVSync) {
        g_reportedNoVSync = true;
        std::fprintf(stderr, "Renderer: vertical sync is not available (%s); frames are not synchronised.\n",
                     SDL_GetError());
    }
}

// ---------------------------------------------------------------------------
// Display

void OGLRenderer::SetDisplaySettings(const DisplaySettings& settings) {
    // The window, the full-screen flag and the vertical-sync flag describe
    // what the renderer has, not a wish: only ToggleFullScreen and
    // EnableVSync change them.
    const DisplaySettings live = settings_;
    settings_ = settings;
    settings_.window = live.window;
    settings_.fullScreen = live.fullScreen;
    settings_.verticalSync = live.verticalSync;
}

DisplaySettings OGLRenderer::GetDisplaySettings() const { return settings_; }

Capabilities OGLRenderer::GetCapabilities() const { return {false, 1, false}; }

void OGLRenderer::EnableVSync(bool enabled) {
    settings_.verticalSync = enabled;
    SetVSync();
}

bool OGLRenderer::IsVSyncEnabled() const { return settings_.verticalSync; }

void OGLRenderer::ToggleFullScreen() {
    if (settings_.fullScreen)
        LeaveFullScreen();
    else
        EnterFullScreen();
}

bool OGLRenderer::ChooseFullScreenMode() {
    const DisplayMode request{settings_.width, settings_.height, settings_.colorBits, settings_.refreshRate};
    DisplayMode best;
    // A mode of the picture's own size first.
    if (adapter_->FindBestMode(request, best) && best.width == request.width && best.height == request.height) {
        adapter_->SetRequestedMode(request);
        return adapter_->TestRequestedMode();
    }
    // Else the desktop mode, when the picture fits on it; else a window.
    const DisplayMode desktop = adapter_->GetDesktopMode();
    if (desktop.width < request.width || desktop.height < request.height) return false;
    adapter_->SetRequestedMode(desktop);
    return adapter_->TestRequestedMode();
}

bool OGLRenderer::PlacePicture() {
    int width = settings_.width, height = settings_.height;
    if (settings_.fullScreen) {
        // The window system applies a mode switch in its own time: wait (two
        // seconds at most, for a busy display server) for the drawable to
        // take the mode's size, then go by the size it has. A later resize is
        // followed at the next present.
        DisplayMode mode;
        const bool known = adapter_->FindBestMode(adapter_->GetRequestedMode(), mode);
        for (int i = 0; i < 400; ++i) {
            SDL_PumpEvents();
            DrawableSize(width, height);
            if (!known || (width == mode.width && height == mode.height)) break;
            SDL_Delay(5);
        }
    }
    if (width < settings_.width || height < settings_.height) {
        drawableWidth_ = settings_.width;
        drawableHeight_ = settings_.height;
        originX_ = originY_ = 0;
        return false;
    }
    drawableWidth_ = width;
    drawableHeight_ = height;
    originX_ = (width - settings_.width) / 2;
    originY_ = (height - settings_.height) / 2;
    // Some drivers look at the window's size only when the viewport is set.
    SetViewport(viewport_);
    return true;
}

void OGLRenderer::DrawableSize(int& width, int& height) const {
    width = settings_.width;
    height = settings_.height;
    Display* display = glXGetCurrentDisplay();
    const GLXDrawable drawable = glXGetCurrentDrawable();
    if (!display || !drawable) return;
    unsigned int w = 0, h = 0;
    glXQueryDrawable(display, drawable, GLX_WIDTH, &w);
    glXQueryDrawable(display, drawable, GLX_HEIGHT, &h);
    if (w > 0 && h > 0) {
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    }
}

bool OGLRenderer::FollowDrawable() {
    if (!settings_.fullScreen) return false;
    int width = 0, height = 0;
    DrawableSize(width, height);
    if (width == drawableWidth_ && height == drawableHeight_) return false;
    drawableWidth_ = width;
    drawableHeight_ = height;
    // 1:1 and centred; a drawable smaller than the picture shows its middle.
    originX_ = (width - settings_.width) / 2;
    originY_ = (height - settings_.height) / 2;
    ClearWholeDrawable();
    SetViewport(viewport_);
    ResendScissor();
    return true;
}

void OGLRenderer::ClearWholeDrawable() {
    CompositeReduced();
    const bool scissor = scissor_.enabled;
    if (scissor) glDisable(GL_SCISSOR_TEST);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClearDepth(1.0);
    glClearStencil(0);
    const bool depth = !depthBuffer_.writeEnabled;
    const bool stencil = stencilBuffer_.writeMask != 0xFFFFFFFFu;
    if (depth) glDepthMask(GL_TRUE);
    if (stencil) glStencilMask(0xFFFFFFFFu);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    depthClean_ = true;
    stencilClean_ = true;
    layered_ = false;
    if (depth) glDepthMask(GL_FALSE);
    if (stencil) glStencilMask(stencilBuffer_.writeMask);
    if (scissor) glEnable(GL_SCISSOR_TEST);
}

void OGLRenderer::ClearBorders() {
    CompositeReduced();
    if (originX_ == 0 && originY_ == 0 && drawableWidth_ == settings_.width && drawableHeight_ == settings_.height)
        return;
    const int right = originX_ + settings_.width, top = originY_ + settings_.height;
    const int boxes[4][4] = {{0, 0, drawableWidth_, originY_},
                             {0, top, drawableWidth_, drawableHeight_ - top},
                             {0, originY_, originX_, settings_.height},
                             {right, originY_, drawableWidth_ - right, settings_.height}};
    GLfloat color[4] = {0, 0, 0, 0};
    glGetFloatv(GL_COLOR_CLEAR_VALUE, color);
    GLboolean mask[4] = {GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE};
    glGetBooleanv(GL_COLOR_WRITEMASK, mask);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glEnable(GL_SCISSOR_TEST);
    for (const auto& box : boxes) {
        if (box[2] <= 0 || box[3] <= 0) continue;
        glScissor(box[0], box[1], box[2], box[3]);
        glClear(GL_COLOR_BUFFER_BIT);
    }
    glClearColor(color[0], color[1], color[2], color[3]);
    glColorMask(mask[0], mask[1], mask[2], mask[3]);
    ResendScissor();
}

void OGLRenderer::EnterFullScreen() {
    PAL::Window* window = settings_.window;
    adapter_->SetWindow(window);
    if (!ChooseFullScreenMode()) {
        SetVSync();
        return;
    }
    glFinish();
    window->GetPosition(&savedX_, &savedY_);
    window->SetVisible(false);
    if (!adapter_->SetFullScreenMode(true)) {
        // The display did not switch: the window stays as it was.
        window->SetVisible(true);
        SetVSync();
        return;
    }
    settings_.fullScreen = true;
    const bool placed = PlacePicture();
    window->SetDecorated(false);
    window->SetPosition(0, 0);
    // The window covers the mode, which may be larger than the picture.
    window->SetClientSize(drawableWidth_, drawableHeight_);
    window->SetVisible(true);
    window->SetTopMost(true);
    if (!placed) {
        // The mode turned out smaller than the picture: back to a window.
        LeaveFullScreen();
        return;
    }
    SetVSync();
    // The picture sits centred in the mode; everything around it is black,
    // and no buffer keeps what the old drawable held.
    ClearWholeDrawable();
    SetViewport(viewport_);
    ResendScissor();
}

void OGLRenderer::LeaveFullScreen() {
    PAL::Window* window = settings_.window;
    glFinish();
    adapter_->SetFullScreenMode(false);
    window->SetDecorated(true);
    window->SetClientSize(settings_.width, settings_.height);
    window->SetPosition(savedX_, savedY_);
    window->SetVisible(true);
    window->SetTopMost(false);
    settings_.fullScreen = false;
    SetVSync();
    PlacePicture();
    ClearWholeDrawable();
    SetViewport(viewport_);
    ResendScissor();
}

// ---------------------------------------------------------------------------
// Presenting and raster commands

void OGLRenderer::DrawSurface(const Core::SmartPointer<Surface>& surface, int x, int y, int sourceX, int sourceY,
                              int sourceWidth, int sourceHeight, bool flipX, bool flipY) {
    rasterQueue_.emplace_back(ENGINE_NEW DrawSurfaceCommand(surface, x, y, sourceX, sourceY, sourceWidth,
                                                            sourceHeight, flipX, flipY));
}

void OGLRenderer::Present() {
    CompositeReduced();
    FlushRasterCommands();
    // Every frame looks at the drawable: a window manager may resize the
    // window at any time after a switch. A frame drawn for the old size is
    // not shown (it goes out black); the next one is placed for the new size.
    FollowDrawable();
    ClearBorders();
    SDL_GL_SwapWindow(settings_.window->GetNativeHandle());
}

void OGLRenderer::FlushRasterCommands() {
    CompositeReduced();
    if (rasterQueue_.empty()) return;
    glMatrixMode(GL_MODELVIEW);
    glPushMatrix();
    glLoadIdentity();
    glMatrixMode(GL_PROJECTION);
    glPushMatrix();
    glLoadIdentity();
    gluOrtho2D(0.0, viewport_.width, 0.0, viewport_.height);

    const DepthBufferState saved = depthBuffer_;
    DepthBufferState off;
    off.compareFunction = kCompareLess;
    off.testEnabled = false;
    off.writeEnabled = false;
    SetDepthBuffer(off);

    // Taken out first: the commands (and the surfaces they hold) go when
    // this list does.
    std::vector<Core::SmartPointer<RasterCommand>> queue;
    queue.swap(rasterQueue_);
    for (const auto& command : queue) command->Execute(*this);

    SetDepthBuffer(saved);
    glMatrixMode(GL_PROJECTION);
    glPopMatrix();
    glMatrixMode(GL_MODELVIEW);
    glPopMatrix();
}

void OGLRenderer::DrawSurfaceNow(const Surface* surface, int x, int y, int sourceX, int sourceY, int sourceWidth,
                                 int sourceHeight, bool flipX, bool flipY) {
    if (!surface) return;
    const long long width = surface->GetWidth();
    const long long height = surface->GetHeight();
    if (width <= 0 || height <= 0 ||
        surface->GetPixelBytes() < static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4u)
        return;

    // The source rectangle lies inside the surface, or nothing is drawn:
    // glDrawPixels would otherwise read past the pixels.
    const long long sx = std::max(sourceX, 0);
    const long long sy = std::max(sourceY, 0);
    const long long sw = std::min<long long>(sourceWidth, width - sx);
    const long long sh = std::min<long long>(sourceHeight, height - sy);
    if (sw <= 0 || sh <= 0) return;

    // The destination, cut to the viewport's size (window pixels, y up).
    const long long left = std::max<long long>(x, 0);
    const long long bottom = std::max<long long>(y, 0);
    const long long right = std::min<long long>(static_cast<long long>(x) + sw, viewport_.width);
    const long long top = std::min<long long>(static_cast<long long>(y) + sh, viewport_.height);
    if (right <= left || bottom >= top) return;
    const long long drawnWidth = right - left;
    const long long drawnHeight = top - bottom;

    // Whatever is cut off one side of the destination is skipped on the same
    // side of the source; mirrored, the screen's left edge shows the source's
    // right edge, so the cut comes off the other side.
    const long long cutLeft = left - x;
    const long long cutRight = static_cast<long long>(x) + sw - right;
    const long long cutBottom = bottom - y;
    const long long cutTop = static_cast<long long>(y) + sh - top;
    const long long skipX = sx + (flipX ? cutRight : cutLeft);
    const long long skipY = sy + (flipY ? cutTop : cutBottom);

    const GLfloat zoomX = flipX ? -1.0f : 1.0f;
    const GLfloat zoomY = flipY ? -1.0f : 1.0f;
    const GLint rasterX = static_cast<GLint>(flipX ? right : left);
    const GLint rasterY = static_cast<GLint>(flipY ? top : bottom);

    GLint alignment = 4, rowLength = 0, skipPixels = 0, skipRows = 0;
    GLfloat oldZoomX = 1.0f, oldZoomY = 1.0f;
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glGetIntegerv(GL_UNPACK_ROW_LENGTH, &rowLength);
    glGetIntegerv(GL_UNPACK_SKIP_PIXELS, &skipPixels);
    glGetIntegerv(GL_UNPACK_SKIP_ROWS, &skipRows);
    glGetFloatv(GL_ZOOM_X, &oldZoomX);
    glGetFloatv(GL_ZOOM_Y, &oldZoomY);

    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, static_cast<GLint>(width));
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, static_cast<GLint>(skipX));
    glPixelStorei(GL_UNPACK_SKIP_ROWS, static_cast<GLint>(skipY));
    glPixelZoom(zoomX, zoomY);
    glRasterPos2i(rasterX, rasterY);
    CompositeReduced();
    if (layered_ && (depthBuffer_.testEnabled || stencilBuffer_.enabled)) RestoreLayeredDepth();
    if (depthBuffer_.testEnabled && depthBuffer_.writeEnabled) depthClean_ = false;
    if (stencilBuffer_.enabled) stencilClean_ = false;
    glDrawPixels(static_cast<GLsizei>(drawnWidth), static_cast<GLsizei>(drawnHeight), GL_RGBA, GL_UNSIGNED_BYTE,
                 surface->GetPixels());

    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, rowLength);
    glPixelStorei(GL_UNPACK_SKIP_PIXELS, skipPixels);
    glPixelStorei(GL_UNPACK_SKIP_ROWS, skipRows);
    glPixelZoom(oldZoomX, oldZoomY);
    glRasterPos2i(0, 0);
}

// ---------------------------------------------------------------------------

Core::SmartPointer<IRenderer> CreateRenderer(const DisplaySettings& settings) {
    if (!settings.window || !settings.window->GetNativeHandle()) return nullptr;
    Core::SmartPointer<OGLRenderer> renderer(ENGINE_NEW OGLRenderer(settings));
    g_created = renderer.Get();
    SetRenderer(renderer.Get());
    return renderer;
}

}  // namespace Renderer