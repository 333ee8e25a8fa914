/*
 * Implements the GUI drawing object and the helpers around it. ImageEffect builds a one-pass
 * effect and keeps a handle on its texture-unit state so the filter flag can be changed later;
 * ImageRenderContext writes its own filter flag into that effect before it is drawn. A caller sets
 * colour, opacity, depth, clip and mirror flags on Graphics, has DrawQuad or DrawText fill a
 * record, then hands the record to SubmitImage or SubmitText, which queue it only if it is
 * visible. Input goes through GetInput, which returns an installed source or falls back to the
 * local mouse and keyboard. The path functions join folder names with backslashes under the
 * executable's directory.
 */
#include "Gui_Graphics.h"

#include "Core_File.h"
#include "Engine_FontCache.h"
#include "Engine_RenderQueue.h"
#include "Engine_RenderingApplication.h"
#include "Gui_Input.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"
#include "PAL_Process.h"
#include "Renderer_AlphaBlendingState.h"
#include "Renderer_AlphaTestingState.h"
#include "Renderer_DepthBufferState.h"
#include "Renderer_IRenderer.h"
#include "Renderer_LightingState.h"
#include "Renderer_Pass.h"
#include "Renderer_Technique.h"
#include "Renderer_TextureCache.h"

#include <cmath>

namespace GUI {

namespace {

// The published drawing object. The constructor and MakeCurrent set it; only the destructor of the
// object it points to clears it.
Graphics* g_graphics = nullptr;

// Both separators count, so a path written with either form is scanned the same way.
bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// Read anew on each call; without a renderer both sizes are 0, so the rectangle is empty.
NRectangle DisplayRectangle() {
    return NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
}

}  // namespace

// --- ImageEffect -----------------------------------------------------------

ImageEffect::ImageEffect() {
    Core::SmartPointer<Renderer::Technique> technique(ENGINE_NEW Renderer::Technique());
    Core::SmartPointer<Renderer::Pass> pass(ENGINE_NEW Renderer::Pass());

    // Kept as a member so UpdateStates can change the filter without searching the pass. Here
    // filter still holds its default 0 (nearest).
    textureUnit_ = ENGINE_NEW Renderer::TextureUnitState<0>();
    textureUnit_->enabled = true;
    textureUnit_->environmentMode = Renderer::kEnvironmentModulate;
    textureUnit_->filter = filter;
    textureUnit_->wrapS = Renderer::kWrapClampToEdge;
    textureUnit_->wrapT = Renderer::kWrapClampToEdge;
    pass->AddState(textureUnit_);

    Core::SmartPointer<Renderer::DepthBufferState> depth(ENGINE_NEW Renderer::DepthBufferState());
    depth->compareFunction = Renderer::kCompareLess;
    depth->testEnabled = true;
    // Depth is tested but never written, so a drawn record never hides a later one through the
    // depth buffer.
    depth->writeEnabled = false;
    pass->AddState(depth);

    Core::SmartPointer<Renderer::AlphaBlendingState> blending(ENGINE_NEW Renderer::AlphaBlendingState());
    blending->sourceFactor = Renderer::kBlendSourceAlpha;
    blending->destinationFactor = Renderer::kBlendOneMinusSourceAlpha;
    blending->enabled = true;
    pass->AddState(blending);

    Core::SmartPointer<Renderer::AlphaTestingState> alphaTest(ENGINE_NEW Renderer::AlphaTestingState());
    // Texels whose alpha is exactly 0 are discarded.
    alphaTest->compareFunction = Renderer::kCompareNotEqual;
    alphaTest->reference = 0.0f;
    alphaTest->enabled = true;
    pass->AddState(alphaTest);

    Core::SmartPointer<Renderer::LightingState> lighting(ENGINE_NEW Renderer::LightingState());
    lighting->globalAmbient = Math::Color(0.2f, 0.2f, 0.2f, 1.0f);
    lighting->localViewer = true;
    lighting->enabled = false;
    pass->AddState(lighting);

    technique->AddPass(pass);
    technique->CollectStates();
    AddTechnique(technique);
}

// Copying the base leaves textureUnit_ null, so the copy's own unit is searched for in its first
// pass. If none is found, UpdateStates on the copy does nothing.
ImageEffect::ImageEffect(const ImageEffect& other) : Renderer::Effect(other), filter(other.filter) {
    // The copy's own pass holds a clone of the texture-unit state.
    const auto technique = GetTechnique(0);
    const auto pass = technique ? technique->GetPass(0) : nullptr;
    for (int i = 0; pass && i < pass->GetStateCount(); ++i) {
        if (auto* unit = dynamic_cast<Renderer::TextureUnitState<0>*>(pass->GetState(i).Get())) {
            textureUnit_ = unit;
            break;
        }
    }
}

void ImageEffect::UpdateStates() {
    // Does nothing when no texture-unit state was found.
    if (textureUnit_) textureUnit_->filter = filter;
}

// --- ImageRenderContext ----------------------------------------------------

void ImageRenderContext::Reset() {
    // The filter goes back to 0 (nearest) before the base record resets.
    filter = 0;
    Engine::TextRenderContext::Reset();
}

void ImageRenderContext::PrepareEffect() {
    // Only an ImageEffect takes the flag; a record carrying any other effect leaves that effect as
    // it is.
    if (auto* image = dynamic_cast<ImageEffect*>(effect.Get())) {
        image->filter = filter;
        image->UpdateStates();
    }
}

// --- Graphics --------------------------------------------------------------

Graphics::Graphics() : color_(0.0f, 0.0f, 0.0f, 1.0f) {
    clip_ = DisplayRectangle();
    imageEffect_ = ENGINE_NEW ImageEffect();
    // The smooth effect is switched to linear filtering after construction. UpdateStates is needed
    // because the constructor built the texture unit with filter 0.
    smoothImageEffect_ = ENGINE_NEW ImageEffect();
    smoothImageEffect_->filter = 1;
    smoothImageEffect_->UpdateStates();
    whiteTexture_ = Renderer::GetTexture(GetSkinFilePath("White.png").View(), true);
    depth_ = 0.0f;
    mirrorHorizontally_ = false;
    mirrorVertically_ = false;
    opacity_ = 1.0f;
    // Replaces the black set in the initializer list, so a new object draws white.
    color_ = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
    patternFlag_ = false;
    patternFactor_ = 1;
    pattern_ = 0xAAAA;
    smooth_ = false;
    // The object constructed last is published, replacing any earlier one.
    g_graphics = this;
}

Graphics::~Graphics() {
    // If another object was made current since, that one stays published.
    if (g_graphics == this) g_graphics = nullptr;
}

Graphics* Graphics::GetInstance() { return g_graphics; }

void Graphics::MakeCurrent() { g_graphics = this; }

void Graphics::Reset() {
    clip_ = DisplayRectangle();
    mirrorHorizontally_ = false;
    mirrorVertically_ = false;
    depth_ = 0.0f;
    opacity_ = 1.0f;
    color_ = Math::Color(1.0f, 1.0f, 1.0f, 1.0f);
    patternFlag_ = false;
    patternFactor_ = 1;
    pattern_ = 0xAAAA;
    smooth_ = false;
}

void Graphics::DrawQuad(Engine::TextRenderContext& record, const TRectangle& rectangle,
                        const Core::SmartPointer<Renderer::ITexture>& texture) {
    TRectangle cut;
    // If the clip leaves nothing drawable, only visible changes; the effect, texture and vertices
    // keep their old values.
    if (!ClipTexturedRectangle(cut, rectangle, clip_)) {
        record.visible = false;
        return;
    }
    record.visible = true;
    record.effect = smooth_ ? smoothImageEffect_ : imageEffect_;
    record.texture = texture;
    // The red, green and blue come from the colour, and the alpha from opacity; the colour's own
    // alpha is ignored.
    record.color = Math::Color(color_.r, color_.g, color_.b, opacity_);
    // y grows upward, so the corners run bottom-left, bottom-right, top-right, top-left.
    const float left = cut.x, bottom = cut.y, right = cut.x + cut.width, top = cut.y + cut.height;
    record.vertices[0] = {left, bottom, 0.0f};
    record.vertices[1] = {right, bottom, 0.0f};
    record.vertices[2] = {right, top, 0.0f};
    record.vertices[3] = {left, top, 0.0f};
    record.depth = depth_;
    // Mirroring swaps texture coordinates, not vertices (both use the same corner order).
    // Horizontal {1,0,3,2}: bottom-left takes bottom-right's coordinate. Vertical {3,2,1,0}:
    // bottom-left takes top-left's. Both {2,3,0,1}: bottom-left takes top-right's.
    static constexpr int kOrder[2][2][4] = {{{0, 1, 2, 3}, {3, 2, 1, 0}}, {{1, 0, 3, 2}, {2, 3, 0, 1}}};
    const int* order = kOrder[mirrorHorizontally_ ? 1 : 0][mirrorVertically_ ? 1 : 0];
    for (int i = 0; i < 4; ++i) record.texCoords[i] = cut.texCoords[order[i]];
}

void Graphics::DrawText(Engine::StringRenderContext& record, float x, float y, std::string_view text,
                        const Core::SmartPointer<Engine::BitmapFont>& font) {
    // Cleared first, so a record that turns out invisible holds no glyphs from an earlier call.
    record.ClearGeometry();
    if (!font) {
        record.visible = false;
        return;
    }
    float w = 0.0f, h = 0.0f;
    font->MeasureString(text, w, h);
    NRectangle measured;
    // A whole string whose measured box misses the clip is rejected before any glyph is looked up.
    if (!IntersectRectangles(measured, NRectangle(x, y, w, h), clip_)) {
        record.visible = false;
        return;
    }
    record.visible = true;
    record.ReserveQuads(std::min(text.size(), Engine::StringRenderContext::kMaxQuads));

    // For a space the pen moves by the space glyph's g2. A tab moves it by four of these.
    const float spaceAdvance = static_cast<float>(font->GetGlyph(' ').g2);
    const float cell = static_cast<float>(font->GetCellSize());
    float penX = x;
    float penY = y;
    for (const char ch : text) {
        const int code = static_cast<unsigned char>(ch);
        if (code == '\t') {
            penX += 4.0f * spaceAdvance;
            continue;
        }
        if (code == ' ') {
            penX += spaceAdvance;
            continue;
        }
        if (code == '\n') {
            // y grows upward, so a new line lowers the pen by the font's line height and returns
            // it to x.
            penY -= font->GetLineHeight();
            penX = x;
            continue;
        }
        if (code == '\r') continue;
        const Engine::GlyphRecord& glyph = font->GetGlyph(code);
        float bearing = glyph.g6;
        // Away from pen position 0, the bearing is rounded up and g7 is added before the glyph and
        // taken off after it. Example: g2 10, g7 2, bearing 1.4, starting at 0: cell left -1.4,
        // pen ends at 8. The next glyph: bearing 2, pen 10, cell left 8, pen ends at 18.
        if (penX != 0.0f) {
            bearing = std::ceil(bearing);
            penX += static_cast<float>(glyph.g7);
        }
        const float x0 = penX;
        penX += static_cast<float>(glyph.g2);
        if (penX != 0.0f) penX -= static_cast<float>(glyph.g7);

        // A square cell of the font's cell size, whose bottom-left corner is at the pen minus the
        // bearing.
        TRectangle cellRect(x0 - bearing, penY, cell, cell);
        const Math::Point2D* uv = font->GetGlyphTexCoords(code);
        for (int i = 0; i < 4; ++i) cellRect.texCoords[i] = uv[i];
        TRectangle cut;
        // A glyph cut away entirely is skipped, but the pen has already moved, so later glyphs
        // keep their places.
        if (!ClipTexturedRectangle(cut, cellRect, clip_)) continue;
        // The cap is checked after clipping, so only drawn glyphs count toward it; once it is
        // reached, the rest of the text is dropped.
        if (record.GetQuadCount() >= Engine::StringRenderContext::kMaxQuads) break;
        // Text always uses the nearest-filter effect, whatever the smoothing setting.
        record.effect = imageEffect_;
        record.texture = font->GetTexture();
        record.color = Math::Color(color_.r, color_.g, color_.b, opacity_);
        record.depth = depth_;
        const float right = cut.x + cut.width, top = cut.y + cut.height;
        const Math::Vector3D corners[4] = {
            {cut.x, cut.y, 0.0f}, {right, cut.y, 0.0f}, {right, top, 0.0f}, {cut.x, top, 0.0f}};
        record.AddQuad(corners, cut.texCoords);
    }
}

void Graphics::SubmitImage(const Core::SmartPointer<Engine::TextRenderContext>& record) {
    // Null or invisible records are dropped, and so is everything when no render queue is current.
    if (!record || !record->visible) return;
    if (Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent())
        queue->AddScreenObject(Core::SmartPointer<Engine::IScreenRecord>(record));
}

void Graphics::SubmitText(const Core::SmartPointer<Engine::StringRenderContext>& record) {
    if (!record || !record->visible) return;
    if (Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent())
        queue->AddScreenObject(Core::SmartPointer<Engine::IScreenRecord>(record));
}

void Graphics::Save(Core::File& file) const {
    // Load reads these fields in exactly this order; both must change together.
    file << color_ << clip_ << depth_ << opacity_ << patternFactor_ << pattern_ << patternFlag_
         << mirrorHorizontally_ << mirrorVertically_ << smooth_;
    // Only the font's file name is written; an empty string stands for no font.
    file << (font_ ? Core::GetFileName(font_->GetPath().View()) : Core::String());
}

void Graphics::Load(Core::File& file) {
    Math::Color color;
    NRectangle clip;
    float depth = 0.0f, opacity = 0.0f;
    std::int32_t patternFactor = 0;
    std::uint16_t pattern = 0;
    bool patternFlag = false, mirrorH = false, mirrorV = false, smooth = false;
    Core::String fontName;
    // Values are read into locals and committed only if the whole read succeeded. A failed read
    // leaves every setting, the font included, unchanged.
    file >> color >> clip >> depth >> opacity >> patternFactor >> pattern >> patternFlag >> mirrorH >> mirrorV >>
        smooth >> fontName;
    if (file.HasFailed()) return;
    color_ = color;
    clip_ = clip;
    depth_ = depth;
    opacity_ = opacity;
    patternFactor_ = patternFactor;
    pattern_ = pattern;
    patternFlag_ = patternFlag;
    mirrorHorizontally_ = mirrorH;
    mirrorVertically_ = mirrorV;
    smooth_ = smooth;
    // No name, or one that is not a plain font name: no font (never a
    // lookup of a path outside the fonts folder).
    font_ = nullptr;
    if (!IsPlainName(fontName.View())) return;
    const Core::String path = GetFontPath(fontName.View());
    // Prefers the shared font cache; without one, a font object is created from the path.
    if (Engine::FontCache* cache = Engine::GetCurrentFontCache())
        font_ = cache->GetFont(path.View());
    else
        font_ = ENGINE_NEW Engine::BitmapFont(path.View());
}

// --- free functions --------------------------------------------------------

std::int32_t GetScreenWidth() {
    const auto renderer = Renderer::GetRenderer();
    // 0 when no renderer exists.
    return renderer ? renderer->GetDisplaySettings().width : 0;
}

std::int32_t GetScreenHeight() {
    const auto renderer = Renderer::GetRenderer();
    return renderer ? renderer->GetDisplaySettings().height : 0;
}

Math::Point2D GetMousePosition() { return GetInput().GetMousePosition(); }

void SetMousePosition(const Math::Point2D& p) { GetInput().SetMousePosition(p); }

// --- input -----------------------------------------------------------------

namespace {

// Each query returns zero or false when the device is absent.
class LocalInput final : public InputSource {
public:
    Math::Point2D GetMousePosition() const override {
        Input::Mouse* mouse = Input::GetMouse();
        if (!mouse) return {};
        int x = 0, y = 0;
        mouse->GetPosition(x, y);
        return {static_cast<float>(x), static_cast<float>(y)};
    }
    void SetMousePosition(const Math::Point2D& p) override {
        // A position no int holds is no pixel: it moves nothing.
        constexpr float kLimit = 1.0e9f;
        // 1e9 is below the int limit (about 2.1e9), so the casts below stay in range; NaN and
        // infinities are refused too.
        if (!std::isfinite(p.x) || !std::isfinite(p.y) || std::fabs(p.x) > kLimit || std::fabs(p.y) > kLimit) return;
        if (Input::Mouse* mouse = Input::GetMouse()) mouse->SetPosition(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    bool IsInWindow() const override {
        Input::Mouse* mouse = Input::GetMouse();
        return mouse && mouse->IsInWindow();
    }
    bool IsPressed(int button) const override {
        Input::Mouse* mouse = Input::GetMouse();
        return mouse && mouse->IsPressed(button);
    }
    bool IsDown(int button) const override {
        Input::Mouse* mouse = Input::GetMouse();
        return mouse && mouse->IsDown(button);
    }
    bool IsUp(int button) const override {
        Input::Mouse* mouse = Input::GetMouse();
        return mouse && mouse->IsUp(button);
    }
    void ShowCursor(bool show) override {
        if (Input::Mouse* mouse = Input::GetMouse()) mouse->ShowCursor(show);
    }
    bool IsKeyTriggered(int code) const override {
        Input::Keyboard* keyboard = Input::GetKeyboard();
        return keyboard && keyboard->IsTriggered(code);
    }
};

LocalInput g_localInput;
// Null means the local devices are used.
InputSource* g_input = nullptr;

}  // namespace

InputSource& GetInput() { return g_input ? *g_input : g_localInput; }

// Only the pointer is stored, so the source must stay alive while installed. Passing null returns
// to the local devices.
void SetInput(InputSource* source) { g_input = source; }

Core::String GetResourcesFolderName() { return "Resources"; }

Core::String GetSkinsDirectory() {
    return Core::String(PAL::GetExecutableDirectory()) + "\\" + GetResourcesFolderName() + "\\Skins";
}

Core::String GetOverlaysDirectory() { return GetSkinsDirectory() + "\\Overlays"; }

Core::String GetFontsDirectory() {
    return Core::String(PAL::GetExecutableDirectory()) + "\\" + GetResourcesFolderName() + "\\Fonts";
}

Core::String GetCursorsDirectory() {
    return Core::String(PAL::GetExecutableDirectory()) + "\\" + GetResourcesFolderName() + "\\Cursors";
}

Core::String GetSkinPath(std::string_view name) {
    const Core::String n(name);
    // The name is used twice, as the folder and as the base file name: "Blue" gives
    // <skins>\Blue\Blue.
    return GetSkinsDirectory() + "\\" + n + "\\" + n;
}

Core::String GetFontPath(std::string_view name) {
    const Core::String n(name);
    return GetFontsDirectory() + "\\" + n + "\\" + n;
}

Core::String GetSkinFilePath(std::string_view name) { return GetSkinsDirectory() + "\\" + Core::String(name); }

Core::String GetOverlayPath(std::string_view name) { return GetOverlaysDirectory() + "\\" + Core::String(name); }

Core::String GetCursorPath(std::string_view name) { return GetCursorsDirectory() + "\\" + Core::String(name); }

bool IsPlainName(std::string_view name) {
    // A colon rules out drive forms such as "C:x". "..x" passes because it contains no separator.
    if (name.empty() || name == "." || name == "..") return false;
    for (const char c : name)
        if (IsSeparator(c) || c == ':' || c == '\0') return false;
    return true;
}

Core::String MakeStoredResourcePath(std::string_view fullPath) { return Renderer::MakeStoredTexturePath(fullPath); }

// Scans every position and keeps the last match. For "C:\Game\Resources\Skins\A", the separator at
// index 7 matches, which gives 7 + 9 + 2 = 18, the start of "Skins".
std::size_t FindResourceFolderEnd(std::string_view path) {
    const std::string_view folder = "resources";
    std::size_t found = std::string_view::npos;
    for (std::size_t i = 0; i + folder.size() + 2 <= path.size(); ++i) {
        if (!IsSeparator(path[i]) || !IsSeparator(path[i + folder.size() + 1])) continue;
        bool match = true;
        for (std::size_t k = 0; k < folder.size() && match; ++k)
            match = std::tolower(static_cast<unsigned char>(path[i + 1 + k])) == folder[k];
        if (match) found = i + folder.size() + 2;
    }
    return found;
}

bool ResolveStoredResourcePath(std::string_view stored, Core::String& fullPath) {
    // An absolute path of an older save: keep what follows its last
    // "\Resources\" component (either separator, any case of the folder).
    const bool absolute = !stored.empty() && (IsSeparator(stored.front()) ||
                                              (stored.size() >= 2 && stored[1] == ':'));
    if (absolute) {
        const std::size_t found = FindResourceFolderEnd(stored);
        // An absolute path with no resources component is refused.
        if (found == std::string_view::npos) return false;
        stored = stored.substr(found);
    }
    // The base resolver decides whether the relative part is accepted. After it, '/' becomes '\'
    // only in the last stored.size() characters of the result.
    if (!Renderer::ResolveStoredTexturePath(stored, fullPath)) return false;
    // One separator throughout, whichever the save used.
    for (std::size_t i = fullPath.size() - stored.size(); i < fullPath.size(); ++i)
        if (fullPath[i] == '/') fullPath[i] = '\\';
    return true;
}

}  // namespace GUI
