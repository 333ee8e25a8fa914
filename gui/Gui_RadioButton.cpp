/*
 * The radio button's behaviour. It is a control drawn only by its skin image, and its look is one
 * skin frame chosen from the checked flag and an unchecked index. Each mouse, focus and enabled
 * event first picks that frame, then passes on to Control. Changes to position, visibility,
 * colour, opacity and size are copied onto the skin so it stays over the control. Checking walks
 * the parent's children to uncheck the others. Saving writes the skin object and then the flag,
 * and loading reads them back in that order.
 */
#include "Gui_RadioButton.h"

#include "Core_File.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"

CORE_IMPLEMENT_CLASS_NAME(GUI::RadioButton, "GUI::RadioButton")
Core::Object* GUI::RadioButton::Create() { return ENGINE_NEW RadioButton(); }
CORE_REGISTER_CLASS(GUI::RadioButton, "GUI::RadioButton")

namespace GUI {

namespace {
// Unchecked frame indices. Show adds 5 when checked, so kHot on a checked button selects frame 8.
constexpr std::uint32_t kFocused = 0, kNormal = 1, kDisabled = 2, kHot = 3, kPressed = 4;
}

RadioButton::RadioButton() : Control({0.0f, 0.0f}, {64.0f, 64.0f}) {
    HUD* hud = HUD::GetInstance();
    // While the HUD loads, construction stops here. LoadExtension then supplies the skin and flag,
    // so no default skin is built only to be replaced.
    if (hud && hud->IsLoading()) return;
    checked_ = false;
    SetSizeDirect(13.0f, 13.0f);
    skin_ = ENGINE_NEW GuiImage(GetSkinPath("DefaultRadioButtonSkin").View(), {13.0f, 13.0f});
    skin_->SetPosition({0.0f, 0.0f});
    // Picks the first frame from focus and enabled state. A new button is unchecked, so this is
    // one of frames 0 to 2.
    SelectLook();
}

void RadioButton::SelectLook() {
    if (GetFocused())
        Show(kFocused);
    else
        Show(GetEnabled() ? kNormal : kDisabled);
}

void RadioButton::SetChecked(bool checked) {
    // Only a false-to-true change raises OnChecked and clears the siblings. Checking an already
    // checked button, or unchecking, just stores the flag and reselects the look.
    if (!checked_ && checked) {
        checked_ = true;
        OnChecked();
        // The group is the parent's children; without a parent there is none.
        if (Control* parent = GetParent()) {
            for (int i = 0; i < parent->GetControlsCount(); ++i) {
                auto* other = dynamic_cast<RadioButton*>(parent->GetControl(i));
                // Each sibling's SetChecked(false) takes the else branch, so it raises no event
                // and does not walk the group again.
                if (other && other != this && other->IsChecked()) other->SetChecked(false);
            }
        }
    } else {
        checked_ = checked;
    }
    // Reselects from focus and enabled state only, so a hot or pressed frame is replaced by the
    // focused, normal or disabled frame of the new state.
    SelectLook();
}

void RadioButton::OnChecked() {
    for (std::size_t i = 0; i < checkedHandlers_.size(); ++i) checkedHandlers_[i]->Invoke(this, nullptr);
}

void RadioButton::SetPosition(const Math::Point2D& position) {
    Control::SetPosition(position);
    if (skin_) skin_->SetPosition(GetAbsolutePosition());
}

void RadioButton::SetVisible(bool visible) {
    Control::SetVisible(visible);
    if (skin_) skin_->SetVisible(visible);
}

void RadioButton::SetModulationColor(const Math::Color& color) {
    Control::SetModulationColor(color);
    if (skin_) skin_->SetColor(color);
}

void RadioButton::OnClick() {
    if (!GetEnabled()) return;
    // Checking comes before Control::OnClick, so click handlers already see the button checked and
    // its siblings cleared.
    SetChecked(true);
    Control::OnClick();
}
void RadioButton::OnEvent2() {
    if (GetEnabled()) Control::OnEvent2();
}
void RadioButton::OnMouseClick() {
    if (GetEnabled()) Control::OnMouseClick();
}
void RadioButton::OnMouseDoubleClick() {
    if (GetEnabled()) Control::OnMouseDoubleClick();
}
void RadioButton::OnMouseHover() {
    if (GetEnabled()) Control::OnMouseHover();
}
void RadioButton::OnMouseMove(const MouseEventArgs& args) {
    if (GetEnabled()) Control::OnMouseMove(args);
}

void RadioButton::OnMouseEnter() {
    if (!GetEnabled()) return;
    Show(kHot);
    Control::OnMouseEnter();
}

void RadioButton::OnMouseLeave() {
    if (!GetEnabled()) return;
    // Leaving returns to the focused frame if the button holds focus, else to the normal frame.
    Show(GetFocused() ? kFocused : kNormal);
    Control::OnMouseLeave();
}

void RadioButton::OnMouseUp(const MouseEventArgs& args) {
    if (!GetEnabled()) return;
    Show(kHot);
    Control::OnMouseUp(args);
}

void RadioButton::OnMouseDown(const MouseEventArgs& args) {
    if (!GetEnabled()) return;
    Show(kPressed);
    Control::OnMouseDown(args);
}

void RadioButton::OnResize() {
    if (skin_) {
        skin_->SetWidth(GetWidth());
        skin_->SetHeight(GetHeight());
    }
    Control::OnResize();
}

void RadioButton::UpdatePosition() {
    if (skin_) skin_->SetPosition(GetAbsolutePosition());
    Control::UpdatePosition();
}

void RadioButton::Focus() {
    if (!GetEnabled()) return;
    Control::Focus();
    // Control::Focus runs first, then the focused frame is shown.
    Show(kFocused);
}

void RadioButton::Unfocus() {
    if (!GetEnabled()) return;
    Control::Unfocus();
    Show(kNormal);
}

void RadioButton::OnEnabledChanged() { Show(GetEnabled() ? kNormal : kDisabled); }

void RadioButton::OnOpacityChanged() {
    if (skin_) skin_->SetOpacity(GetOpacity());
}

// Without a skin nothing is built. Otherwise the image is rebuilt from the current skin name, and
// the position is set again on the new image.
void RadioButton::ApplySkin() {
    if (!skin_) return;
    skin_ = skin_->CreateWithSkin(GetSkinPath(GetSkin().View()).View());
    skin_->SetPosition(GetAbsolutePosition());
}

void RadioButton::Draw(float) {
    if (!GetVisible() || !skin_) return;
    // The skin takes the control's depth, so it sorts with the control when drawn.
    skin_->SetDepth(GetDepth());
    skin_->Draw(GetClipRectangle());
}

void RadioButton::Save(Core::File& file) {
    Control::Save(file);
    file.WriteObject(skin_.Get());
    file << checked_;
}

void RadioButton::LoadExtension(Core::File& file) {
    Core::SmartPointer<GuiImage> skin(Core::ReadObjectAs<GuiImage>(file));
    file >> checked_;
    if (file.HasFailed()) return;
    // The skin is replaced only when both reads succeeded.
    skin_ = skin;
}

}  // namespace GUI
