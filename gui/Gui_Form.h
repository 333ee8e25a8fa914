#pragma once
// GUI::Form: the GUI's window. A control drawn as a skinned frame of four
// nine-slice images (caption strip, bottom border, left and right borders)
// around a client area showing a background picture, with its caption text
// in the caption strip and a close button in the top-right corner. It can
// be dragged by its caption, be modal, draws in its inactive colour while
// another form is active, blinks when a press is blocked by it, and closes
// through its close button or Close (once: a second request is ignored).
//
// Pictures are plain names in the skins folder; saves keep them relative to
// the resource folder.

#include "Gui_Button.h"
#include "Gui_Control.h"
#include "Gui_GuiImage.h"

namespace GUI {

class Form : public Control {
    CORE_DECLARE_CLASS_NAME(Form)
public:
    static Core::Object* Create();
    // 256 x 256 at (0, 0) with the default skin, unless the HUD is loading.
    Form();

    void Save(Core::File& file) override;

    void SetPosition(const Math::Point2D& position) override;
    void SetVisible(bool visible) override;
    void OnMouseUp(const MouseEventArgs& args) override;
    void OnMouseDown(const MouseEventArgs& args) override;
    void OnResize() override;
    void UpdatePosition() override;
    // Unfocuses the children, and the form itself (so Enter never reaches a
    // form that is no longer active).
    void Unfocus() override;

    virtual void OnAdded() {}
    virtual void OnClosing() {}

    // OnClosing, then the HUD destroys the form at the end of its update.
    void Close();
    void SetModal(bool modal);
    bool GetModal() const { return modal_; }
    void SetShowOnlyControls(bool only);
    bool GetShowOnlyControls() const { return showOnlyControls_; }
    void SetCloseButtonVisible(bool visible);
    bool GetCloseButtonVisible() const { return closeButtonVisible_; }
    // A plain name in the skins folder; anything else is refused.
    bool SetPicture(std::string_view name);
    const Core::String& GetPicture() const { return picture_; }
    void SetInactiveModulationColor(const Math::Color& color) { inactiveColor_ = color; }
    const Math::Color& GetInactiveModulationColor() const { return inactiveColor_; }
    void SetCaptionHeight(float height);
    void SetBottomBorderHeight(float height);
    void SetLeftBorderWidth(float width);
    void SetRightBorderWidth(float width);
    float GetCaptionHeight() const { return captionHeight_; }
    float GetBottomBorderHeight() const { return bottomHeight_; }
    float GetLeftBorderWidth() const { return leftWidth_; }
    float GetRightBorderWidth() const { return rightWidth_; }
    // Starts the blink (while the form is not blinking).
    void Flash();
    bool IsFlashing() const { return flashing_; }
    bool IsMoving() const { return moving_; }

    const Core::SmartPointer<Button>& GetCloseButton() const { return closeButton_; }
    const Core::SmartPointer<GuiImage>& GetCaptionImage() const { return images_[kCaption]; }
    const Core::SmartPointer<GuiImage>& GetBottomImage() const { return images_[kBottom]; }
    const Core::SmartPointer<GuiImage>& GetLeftImage() const { return images_[kLeft]; }
    const Core::SmartPointer<GuiImage>& GetRightImage() const { return images_[kRight]; }
    const Core::SmartPointer<Engine::TextRenderContext>& GetPictureRecord() const { return pictureRecord_; }
    bool ContainsCaptionMouse() const;

    static constexpr Math::Color kModulationColor{2.0f / 255.0f, 106.0f / 255.0f, 254.0f / 255.0f, 1.0f};
    static constexpr Math::Color kInactiveColor{129.0f / 255.0f, 169.0f / 255.0f, 232.0f / 255.0f, 1.0f};

protected:
    void LoadExtension(Core::File& file) override;
    void ApplySkin() override;
    void OnUpdate(float dt) override;
    void Draw(float dt) override;
    Math::Point2D GetClientOffset() const override { return {leftWidth_, bottomHeight_}; }
    void OnOpacityChanged() override;
    void UpdateClientRectangle() override;

private:
    enum Image { kCaption, kBottom, kLeft, kRight, kImageCount };

    void OnCloseButtonClicked(Control* sender, const MouseEventArgs* args);
    void PlaceImages();
    void SizeImages();
    void SizeCloseButton();
    void PlaceCloseButton();
    void UpdateCloseButtonVisibility();
    void Relayout();

    Core::SmartPointer<GuiImage> images_[kImageCount];
    Core::SmartPointer<Button> closeButton_;
    Core::String picture_;
    Core::SmartPointer<Engine::TextRenderContext> pictureRecord_;
    Core::SmartPointer<Renderer::ITexture> pictureTexture_;
    bool closeButtonVisible_ = true;
    bool showOnlyControls_ = false;
    bool flashing_ = false;
    bool flashPhase_ = true;
    bool modal_ = false;
    float flashStepTime_ = 0.0f;
    float flashTime_ = 0.0f;
    float captionHeight_ = 32.0f;
    float bottomHeight_ = 8.0f;
    float leftWidth_ = 8.0f;
    float rightWidth_ = 8.0f;
    Math::Color inactiveColor_{0.0f, 0.0f, 0.0f, 1.0f};
    bool moving_ = false;
    Math::Point2D dragOffset_;
    Math::Point2D lastDragMouse_;
    bool closing_ = false;
};

}  // namespace GUI
