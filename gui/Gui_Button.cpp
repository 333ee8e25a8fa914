/*
 * Implements a skinned GUI button. A GuiImage skin is kept in step with the control's position,
 * size, visibility, colour and opacity. A state_ value, set by mouse, focus and enable events,
 * picks the skin frame through frames_ each time the button is drawn. Draw paints the skin, then
 * the text centred in the skin's centre piece, then a down-arrow texture when the reserved flag is
 * set. Save and LoadExtension write and read frames, state and skin in the same order.
 */
#include "Gui_Button.h"

#include "Core_File.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"
#include "Gui_Input.h"
#include "Renderer_TextureCache.h"

#include <algorithm>

CORE_IMPLEMENT_CLASS_NAME(GUI::Button, "GUI::Button")
Core::Object* GUI::Button::Create() { return ENGINE_NEW Button(); }
CORE_REGISTER_CLASS(GUI::Button, "GUI::Button")

namespace GUI {

namespace {
bool Loading() {
    HUD* hud = HUD::GetInstance();
    return hud && hud->IsLoading();
}
}  // namespace

// While the HUD is loading, the constructor skips the default font, skin and arrows, and
// LoadExtension supplies the skin and arrows from the file.
Button::Button() : Control({0.0f, 0.0f}, {64.0f, 64.0f}) {
    if (Loading()) return;
    SetFont("DefaultFont");
    SetSkinName("DefaultButtonSkin");
    // The skin starts at 75 by 25, not the control's 64 by 64; OnResize is what matches the two
    // sizes.
    skin_ = ENGINE_NEW GuiImage(GetSkinPath("DefaultButtonSkin").View(), {75.0f, 25.0f});
    skin_->SetPosition({0.0f, 0.0f});
    state_ = GetFocused() ? kFocused : kNormal;
    LoadArrows();
}

void Button::LoadArrows() {
    arrowTexture_ = Renderer::GetTexture(GetOverlayPath("ComboDown.png").View(), true);
    disabledArrowTexture_ = Renderer::GetTexture(GetOverlayPath("ComboDownDisabled.png").View(), true);
    arrowRecord_ = ENGINE_NEW Engine::TextRenderContext();
}

// The skin follows the control's absolute position (the given point is
// relative to the parent's client area).
void Button::SetPosition(const Math::Point2D& position) {
    Control::SetPosition(position);
    if (skin_) skin_->SetPosition(GetAbsolutePosition());
}

void Button::SetVisible(bool visible) {
    Control::SetVisible(visible);
    if (skin_) skin_->SetVisible(visible);
}

void Button::SetModulationColor(const Math::Color& color) {
    Control::SetModulationColor(color);
    if (skin_) skin_->SetColor(color);
}

// A disabled button swallows these events without passing them to Control.
void Button::OnClick() {
    if (GetEnabled()) Control::OnClick();
}
void Button::OnEvent2() {
    if (GetEnabled()) Control::OnEvent2();
}
void Button::OnMouseClick() {
    if (GetEnabled()) Control::OnMouseClick();
}
void Button::OnMouseDoubleClick() {
    if (GetEnabled()) Control::OnMouseDoubleClick();
}
void Button::OnMouseHover() {
    if (GetEnabled()) Control::OnMouseHover();
}
void Button::OnMouseMove(const MouseEventArgs& args) {
    if (GetEnabled()) Control::OnMouseMove(args);
}

void Button::OnMouseEnter() {
    if (!GetEnabled()) return;
    state_ = kHot;
    Control::OnMouseEnter();
}

void Button::OnMouseLeave() {
    if (!GetEnabled()) return;
    state_ = GetFocused() ? kFocused : kNormal;
    Control::OnMouseLeave();
}

void Button::OnMouseUp(const MouseEventArgs& args) {
    if (!GetEnabled()) return;
    // Released over the button it is hot; released elsewhere (after a drag
    // off it) it is back to its resting look.
    state_ = IsMouseOver() && ContainsMouse() ? kHot : GetFocused() ? kFocused : kNormal;
    Control::OnMouseUp(args);
}

void Button::OnMouseDown(const MouseEventArgs& args) {
    if (!GetEnabled()) return;
    state_ = kPressed;
    Control::OnMouseDown(args);
}

void Button::OnResize() {
    if (skin_) {
        skin_->SetWidth(GetWidth());
        skin_->SetHeight(GetHeight());
    }
    Control::OnResize();
}

void Button::UpdatePosition() {
    if (skin_) skin_->SetPosition(GetAbsolutePosition());
    Control::UpdatePosition();
}

void Button::Focus() {
    if (!GetEnabled()) return;
    Control::Focus();
    HUD* hud = HUD::GetInstance();
    // Focus gained while mouse button 0 is held with the pointer on this button leaves state_ as
    // it is, so the pressed look is kept.
    const bool heldOnIt = hud && hud->GetHoveredControl() == this && GetInput().IsPressed(0);
    if (!heldOnIt) state_ = kFocused;
}

void Button::Unfocus() {
    if (!GetEnabled()) return;
    Control::Unfocus();
    state_ = kNormal;
}

// Enabling always goes back to kNormal, even when the button is focused or under the pointer.
void Button::OnEnabledChanged() { state_ = GetEnabled() ? kNormal : kDisabled; }

void Button::OnOpacityChanged() {
    if (skin_) skin_->SetOpacity(GetOpacity());
}

void Button::ApplySkin() {
    if (!skin_) return;
    const bool visible = skin_->GetVisible();
    // CreateWithSkin gives a new image for the current skin name, and only its visibility and
    // absolute position are carried over here.
    skin_ = skin_->CreateWithSkin(GetSkinPath(GetSkin().View()).View());
    skin_->SetVisible(visible);
    skin_->SetPosition(GetAbsolutePosition());
}

void Button::UpdateFrame() {
    // state_ indexes frames_ only within 0 to 4, and any other value leaves the shown frame
    // unchanged.
    if (skin_ && state_ >= 0 && state_ <= 4) skin_->SelectFrame(static_cast<std::uint32_t>(frames_[state_]));
}

void Button::RefreshSkin() {
    UpdateFrame();
    if (skin_) skin_->SetPosition(GetAbsolutePosition());
}

void Button::Draw(float) {
    if (!GetVisible() || !skin_) return;
    UpdateFrame();
    skin_->SetDepth(GetDepth());
    const NRectangle clip = GetClipRectangle();
    skin_->Draw(clip);
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics) return;
    const float opacity = GetOpacity();
    if (!GetText().empty() && GetFont()) {
        graphics->Reset();
        graphics->SetOpacity(opacity);
        NRectangle textClip;
        IntersectRectangles(textClip, skin_->GetPiece(GuiImage::kCentre), clip);
        graphics->SetClipRectangle(textClip);
        graphics->SetColor(GetEnabled() ? GetTextModulationColor() : kDisabledTextColor);
        graphics->SetDepth(GetDepth() + 0.1f);
        float tw = 0.0f, th = 0.0f;
        GetFont()->MeasureString(GetText().View(), tw, th);
        const float lh = GetFont()->GetLineHeight();
        const TRectangle& centre = skin_->GetPiece(GuiImage::kCentre);
        // Text is centred when it fits, else it starts at the piece's edge, and then it moves 2 to
        // the right: a piece at x 10 and 100 wide with text 60 wide gives x 32. The vertical
        // centring uses the font's line height, not the measured height.
        float x = centre.width - tw > 0.0f ? centre.x + (centre.width - tw) / 2.0f : centre.x;
        const float y = centre.height - lh > 0.0f ? centre.y + (centre.height - lh) / 2.0f : centre.y;
        x += 2.0f;
        graphics->DrawText(*GetTextRecord(), x, y, GetText().View(), GetFont());
        graphics->SubmitText(GetTextRecord());
    }
    if (GetReservedFlag() && arrowRecord_) {
        graphics->Reset();
        graphics->SetOpacity(opacity);
        graphics->SetClipRectangle(clip);
        graphics->SetDepth(GetDepth() + 0.01f);
        graphics->SetSmooth(true);
        graphics->SetColor(GetModulationColor());
        const auto& texture = GetEnabled() ? arrowTexture_ : disabledArrowTexture_;
        // The arrow is a square no bigger than the control's shorter side or the texture's width,
        // and it is centred: a 64 by 32 button with a 16-wide texture gets a 16-unit square at
        // offset (24, 8).
        float s = std::min(GetWidth(), GetHeight());
        if (texture) s = std::min(s, static_cast<float>(texture->GetWidth()));
        const Math::Point2D p = GetAbsolutePosition();
        graphics->DrawQuad(*arrowRecord_, TRectangle(p.x + (GetWidth() - s) / 2.0f, p.y + (GetHeight() - s) / 2.0f, s, s),
                           texture);
        graphics->SubmitImage(arrowRecord_);
        graphics->SetSmooth(false);
    }
}

void Button::Save(Core::File& file) {
    Control::Save(file);
    for (std::int32_t frame : frames_) file << frame;
    file << state_;
    file.WriteObject(skin_.Get());
}

void Button::LoadExtension(Core::File& file) {
    for (std::int32_t& frame : frames_) file >> frame;
    file >> state_;
    Core::SmartPointer<GuiImage> skin(Core::ReadObjectAs<GuiImage>(file));
    // On a failed read the old skin is kept and the arrows are not reloaded, though frames_ and
    // state_ have already been overwritten.
    if (file.HasFailed()) return;
    skin_ = skin;
    LoadArrows();
}

}  // namespace GUI
