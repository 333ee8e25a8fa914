/*
 * Implements a movable window control with four skinned border images (caption, bottom, left,
 * right) around a client area, a close button child, a background picture and caption text. Every
 * border setter and resize passes through the same steps: size the images, size and place the
 * close button, then re-place the images through SetPosition. Pressing on the caption starts a
 * drag that OnUpdate follows until the mouse is released. The form can also be made modal or
 * flashed while it is active. Close queues the form for destruction by the HUD. Save writes the
 * Control fields, then the images, the close button, the picture path and the settings, and
 * LoadExtension reads them back in that same order.
 */
#include "Gui_Form.h"

#include "Core_File.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"
#include "Renderer_TextureCache.h"

#include <algorithm>

CORE_IMPLEMENT_CLASS_NAME(GUI::Form, "GUI::Form")
Core::Object* GUI::Form::Create() { return ENGINE_NEW Form(); }
CORE_REGISTER_CLASS(GUI::Form, "GUI::Form")

namespace GUI {

namespace {
// Flash timing in the units of dt: the colour toggles once more than 0.1 has built up, and the
// flash ends after 0.8, so about eight alternations are shown.
constexpr float kFlashStep = 0.1f;
constexpr float kFlashLength = 0.8f;
}  // namespace

Form::Form() : Control({0.0f, 0.0f}, {64.0f, 64.0f}) {
    HUD* hud = HUD::GetInstance();
    // During a HUD load the form stays bare (64 x 64, no images or close button), and the record
    // read by LoadExtension supplies these parts.
    if (hud && hud->IsLoading()) return;
    SetSizeDirect(256.0f, 256.0f);
    const Core::String skin = GetSkinPath("DefaultFormSkin");
    // The side images take the height left between the caption and the bottom: for example,
    // caption 20 and bottom 4 give 256 - 20 - 4 = 232.
    const float c = captionHeight_, b = bottomHeight_, l = leftWidth_, r = rightWidth_;
    images_[kCaption] = ENGINE_NEW GuiImage(skin.View(), {256.0f, c});
    images_[kBottom] = ENGINE_NEW GuiImage(skin.View(), {256.0f, b});
    images_[kLeft] = ENGINE_NEW GuiImage(skin.View(), {l, 256.0f - c - b});
    images_[kRight] = ENGINE_NEW GuiImage(skin.View(), {r, 256.0f - c - b});
    // Skin frames 0 to 3 are caption, left, right and bottom, and frames 4 to 6 belong to the
    // close button.
    images_[kCaption]->SelectFrame(0);
    images_[kBottom]->SelectFrame(3);
    images_[kLeft]->SelectFrame(1);
    images_[kRight]->SelectFrame(2);

    closeButton_ = ENGINE_NEW Button();
    // The button is sized before it is placed, because PlaceCloseButton reads the button's width.
    SizeCloseButton();
    PlaceCloseButton();
    closeButton_->SetSkin("DefaultFormSkin");
    closeButton_->SetNormalFrame(4);
    closeButton_->SetPressedFrame(5);
    closeButton_->SetHotFrame(6);
    closeButton_->SetDisabledFrame(4);
    closeButton_->SetFocusedFrame(4);
    closeButton_->RefreshSkin();
    closeButton_->SetTabStop(false);
    closeButton_->SetClipMode(1);
    closeButton_->SetName("CloseCloseClose");
    closeButton_->SetAcceptsEnter(false);
    closeButton_->AddHandler(kClick, this, &Form::OnCloseButtonClicked);
    AddControl(closeButton_);

    picture_ = GetSkinFilePath("Gray.png");
    pictureTexture_ = Renderer::GetTexture(picture_.View(), true);
    pictureRecord_ = ENGINE_NEW Engine::TextRenderContext();
    // This comes after the images exist, so that PlaceImages has something to position.
    SetPosition({0.0f, 0.0f});
    SetFont("DefaultFont");
    SetModulationColor(kModulationColor);
    inactiveColor_ = kInactiveColor;
}

void Form::OnCloseButtonClicked(Control*, const MouseEventArgs*) { Close(); }

void Form::Close() {
    // closing_ is never reset, so a second click before the HUD destroys the form does nothing.
    if (closing_) return;
    closing_ = true;
    OnClosing();
    if (HUD* hud = HUD::GetInstance()) hud->QueueDestroy(this);
}

// --- geometry ------------------------------------------------------------------

void Form::PlaceImages() {
    const Math::Point2D p = GetAbsolutePosition();
    const float w = GetWidth(), h = GetHeight();
    // y grows upward, so the caption lies along the top edge: with p.y = 100, h = 256 and caption
    // 20, it sits at y = 336.
    if (images_[kCaption]) images_[kCaption]->SetPosition({p.x, p.y + h - captionHeight_});
    if (images_[kBottom]) images_[kBottom]->SetPosition({p.x, p.y});
    if (images_[kLeft]) images_[kLeft]->SetPosition({p.x, p.y + bottomHeight_});
    if (images_[kRight]) images_[kRight]->SetPosition({p.x + w - rightWidth_, p.y + bottomHeight_});
}

void Form::SizeImages() {
    const float w = GetWidth(), h = GetHeight(), side = h - captionHeight_ - bottomHeight_;
    const float sizes[kImageCount][2] = {{w, captionHeight_}, {w, bottomHeight_}, {leftWidth_, side}, {rightWidth_, side}};
    for (int i = 0; i < kImageCount; ++i)
        if (images_[i]) {
            images_[i]->SetWidth(sizes[i][0]);
            images_[i]->SetHeight(sizes[i][1]);
        }
}

void Form::SizeCloseButton() {
    if (!closeButton_) return;
    // The button is two units shorter than the caption, kept within 2..20: a caption of 24 gives
    // 20 and a caption of 3 gives 2.
    const float s = std::clamp(captionHeight_ - 2.0f, 2.0f, 20.0f);
    closeButton_->SetControlSize(s, s);
}

void Form::PlaceCloseButton() {
    if (!closeButton_) return;
    const float s = closeButton_->GetWidth();
    // For example, width and height 256, left and bottom borders 4 and a button of 20 place the
    // button at (230, 230) in the parent's client space.
    closeButton_->SetPosition({GetWidth() - leftWidth_ - s - 2.0f, GetHeight() - bottomHeight_ - s - 2.0f});
}

void Form::UpdateClientRectangle() {
    const NRectangle& r = GetRectangle();
    // Borders are taken off each side: a rectangle at (10, 10) sized 256 with borders of 4 and a
    // caption of 20 gives a client area at (14, 14) sized 248 x 228.
    clientRectangle_ = NRectangle(r.x + leftWidth_, r.y + bottomHeight_, GetWidth() - rightWidth_ - leftWidth_,
                                  GetHeight() - captionHeight_ - bottomHeight_);
}

void Form::SetPosition(const Math::Point2D& position) {
    Control::SetPosition(position);
    PlaceImages();
}

void Form::UpdatePosition() {
    Control::UpdatePosition();
    PlaceImages();
}

void Form::OnResize() {
    SizeImages();
    SizeCloseButton();
    PlaceCloseButton();
    // SetPosition re-places the images and children for the new size before the resize event is
    // raised.
    SetPosition(GetPosition());
    Control::OnResize();
}

void Form::Relayout() {
    SetPosition(GetPosition());
    SizeImages();
    SizeCloseButton();
    PlaceCloseButton();
    UpdatePosition();
}

void Form::SetCaptionHeight(float height) {
    captionHeight_ = height;
    Relayout();
}
void Form::SetBottomBorderHeight(float height) {
    bottomHeight_ = height;
    Relayout();
}
void Form::SetLeftBorderWidth(float width) {
    leftWidth_ = width;
    Relayout();
}
void Form::SetRightBorderWidth(float width) {
    rightWidth_ = width;
    Relayout();
}

bool Form::ContainsCaptionMouse() const {
    const Math::Point2D p = GetAbsolutePosition();
    NRectangle caption(p.x, p.y + GetHeight() - captionHeight_, GetWidth(), captionHeight_);
    // Cutting by the parent's clipped client area means a caption scrolled out of view cannot
    // start a drag.
    if (GetParent()) IntersectRectangles(caption, caption, GetParent()->GetClippedClientRectangle());
    const Math::Point2D mouse = GetMousePosition();
    return caption.IsInside(mouse.x, mouse.y);
}

// --- appearance ----------------------------------------------------------------

void Form::ApplySkin() {
    const Core::String path = GetSkinPath(GetSkin().View());
    for (auto& image : images_)
        if (image) image = image->CreateWithSkin(path.View());
    if (closeButton_) closeButton_->SetSkin(GetSkin().View());
    SetPosition(GetPosition());
}

void Form::UpdateCloseButtonVisibility() {
    // The close button shows only when the form is visible, not in show-only-controls mode, and
    // closeButtonVisible_ is set.
    if (closeButton_) closeButton_->SetVisible(GetVisible() && !showOnlyControls_ ? closeButtonVisible_ : false);
}

void Form::SetVisible(bool visible) {
    Control::SetVisible(visible);
    UpdateCloseButtonVisibility();
}

void Form::SetShowOnlyControls(bool only) {
    showOnlyControls_ = only;
    UpdateCloseButtonVisibility();
}

void Form::SetCloseButtonVisible(bool visible) {
    closeButtonVisible_ = visible;
    UpdateCloseButtonVisibility();
}

bool Form::SetPicture(std::string_view name) {
    // A refused name returns false and keeps the current picture.
    if (!IsPlainName(name)) return false;
    picture_ = GetSkinFilePath(name);
    pictureTexture_ = Renderer::GetTexture(picture_.View(), true);
    pictureRecord_ = ENGINE_NEW Engine::TextRenderContext();
    return true;
}

void Form::OnOpacityChanged() {
    const float opacity = GetOpacity();
    for (auto& image : images_)
        if (image) image->SetOpacity(opacity);
    if (closeButton_) closeButton_->SetOpacity(opacity);
}

void Form::SetModal(bool modal) {
    if (modal == modal_) return;
    modal_ = modal;
    HUD* hud = HUD::GetInstance();
    if (!hud) return;
    if (modal) {
        // Only one form is modal at a time: the previous form's flag is cleared directly rather
        // than through SetModal, which would change the HUD's modal form again.
        if (auto* current = dynamic_cast<Form*>(hud->GetModalForm())) current->modal_ = false;
        hud->SetModalForm(this);
    } else if (hud->GetModalForm() == this) {
        hud->SetModalForm(nullptr);
    }
}

void Form::Flash() {
    if (flashing_) return;
    flashing_ = true;
    flashPhase_ = true;
    flashStepTime_ = 0.0f;
    flashTime_ = 0.0f;
}

void Form::Unfocus() {
    // A disabled form returns at once, leaving its own focus and its children's focus as they
    // were.
    if (!GetEnabled()) return;
    ResetTabCursor();
    for (int i = 0; i < GetControlsCount(); ++i) GetControl(i)->Unfocus();
    Control::Unfocus();
}

// --- input and drawing ---------------------------------------------------------

void Form::OnMouseDown(const MouseEventArgs& args) {
    if (!showOnlyControls_ && ContainsCaptionMouse()) {
        moving_ = true;
        const Math::Point2D mouse = GetMousePosition();
        // The offset is taken from the relative position, so the grabbed point stays under the
        // mouse: a grab at (150, 300) on a form at (100, 200) stores (50, 100).
        dragOffset_ = {mouse.x - GetPosition().x, mouse.y - GetPosition().y};
        lastDragMouse_ = mouse;
    } else {
        moving_ = false;
        dragOffset_ = {};
    }
    Control::OnMouseDown(args);
}

void Form::OnMouseUp(const MouseEventArgs& args) {
    if (moving_) {
        moving_ = false;
        dragOffset_ = {};
    }
    Control::OnMouseUp(args);
}

void Form::OnUpdate(float) {
    if (!moving_) return;
    const Math::Point2D mouse = GetMousePosition();
    // An unmoved mouse skips SetPosition and the relayout that comes with it.
    if (mouse.x == lastDragMouse_.x && mouse.y == lastDragMouse_.y) return;
    lastDragMouse_ = mouse;
    SetPosition({mouse.x - dragOffset_.x, mouse.y - dragOffset_.y});
}

void Form::Draw(float dt) {
    if (showOnlyControls_ || !GetVisible()) return;
    HUD* hud = HUD::GetInstance();
    // Only the HUD's active form uses the modulation colour and flashes; any other form is drawn
    // in inactiveColor_.
    const bool active = hud && hud->GetActiveControl() == this;
    const float depth = GetDepth();
    Math::Color colour = active ? GetModulationColor() : inactiveColor_;
    if (active && flashing_) {
        flashStepTime_ += dt;
        if (flashStepTime_ > kFlashStep) {
            flashStepTime_ = 0.0f;
            flashPhase_ = !flashPhase_;
        }
        colour = flashPhase_ ? inactiveColor_ : GetModulationColor();
        flashTime_ += dt;
        // When the flash ends, the timers and the phase are reset so the next Flash starts from
        // the beginning.
        if (flashTime_ > kFlashLength) {
            flashTime_ = flashStepTime_ = 0.0f;
            colour = GetModulationColor();
            flashing_ = false;
            flashPhase_ = true;
        }
    }
    // Without a parent, the images are clipped to the whole screen.
    const NRectangle clip =
        GetParent() ? GetParent()->GetClientRectangle()
                    : NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    for (auto& image : images_)
        if (image) {
            image->SetDepth(depth);
            image->SetColor(colour);
            image->Draw(clip);
        }
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics) return;
    if (pictureRecord_) {
        graphics->Reset();
        // The caption image's opacity is used when that image exists, since OnOpacityChanged keeps
        // it equal to the form's own opacity.
        graphics->SetOpacity(images_[kCaption] ? images_[kCaption]->GetOpacity() : GetOpacity());
        graphics->SetDepth(depth);
        graphics->SetSmooth(true);
        graphics->DrawQuad(*pictureRecord_, TRectangle(GetClippedClientRectangle()), pictureTexture_);
        graphics->SubmitImage(pictureRecord_);
        graphics->SetSmooth(false);
    }
    if (images_[kCaption] && GetFont() && !GetText().empty()) {
        const TRectangle& centre = images_[kCaption]->GetPiece(GuiImage::kCentre);
        graphics->Reset();
        graphics->SetClipRectangle(centre);
        graphics->SetFont(GetFont());
        // The extra 0.1 of depth draws the caption text in front of the frame drawn at the same
        // depth.
        graphics->SetDepth(depth + 0.1f);
        graphics->SetColor(GetTextModulationColor());
        const float lh = GetFont()->GetLineHeight();
        float y = centre.y;
        // The text is centred vertically: a centre piece 20 high with a line height of 12 moves y
        // up by 4. A line taller than the piece keeps the piece's y.
        if (lh < centre.height) y += (centre.height - lh) * 0.5f;
        graphics->DrawText(*GetTextRecord(), centre.x, y, GetText().View(), GetFont());
        graphics->SubmitText(GetTextRecord());
    }
}

// --- save and load -------------------------------------------------------------

void Form::Save(Core::File& file) {
    Control::Save(file);
    // The order of these fields must match LoadExtension exactly.
    for (auto& image : images_) file.WriteObject(image.Get());
    file.WriteObject(closeButton_.Get());
    file << MakeStoredResourcePath(picture_.View());
    file << closeButtonVisible_ << showOnlyControls_ << flashing_ << flashPhase_ << modal_;
    file << flashStepTime_ << flashTime_ << captionHeight_ << bottomHeight_ << leftWidth_ << rightWidth_;
    file << inactiveColor_ << moving_ << dragOffset_;
}

void Form::LoadExtension(Core::File& file) {
    for (auto& image : images_) {
        Core::SmartPointer<GuiImage> loaded(Core::ReadObjectAs<GuiImage>(file));
        image = loaded;
    }
    // The close button is one of the form's children, already read.
    Control* control = ReadPlainControl(file);
    if (file.HasFailed()) return;
    auto* button = dynamic_cast<Button*>(control);
    bool isChild = false;
    // A close button is accepted only when it is a Button and is already one of this form's
    // children. A null reference is allowed and leaves the form without a close button.
    for (int i = 0; i < GetControlsCount(); ++i) isChild = isChild || GetControl(i) == control;
    if (control && (!button || !isChild)) {
        file.SetFailed();
        return;
    }
    closeButton_ = button;
    Core::String stored;
    file >> stored;
    file >> closeButtonVisible_ >> showOnlyControls_ >> flashing_ >> flashPhase_ >> modal_;
    file >> flashStepTime_ >> flashTime_ >> captionHeight_ >> bottomHeight_ >> leftWidth_ >> rightWidth_;
    file >> inactiveColor_ >> moving_ >> dragOffset_;
    if (file.HasFailed()) return;
    Core::String full;
    // A stored path that does not resolve leaves the form with no picture and no texture.
    picture_ = ResolveStoredResourcePath(stored.View(), full) ? full : Core::String();
    pictureTexture_ = picture_.empty() ? nullptr : Renderer::GetTexture(picture_.View(), true);
    pictureRecord_ = ENGINE_NEW Engine::TextRenderContext();
    // Handlers are not stored in the record, so the close click is bound again here. AddHandler
    // skips it when it is already present.
    if (closeButton_) closeButton_->AddHandler(kClick, this, &Form::OnCloseButtonClicked);
}

}  // namespace GUI
