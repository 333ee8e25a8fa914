#pragma once
// GUI::Button: a push button drawn with a nine-slice skin whose frame follows
// its state (normal, pressed, hot, disabled, focused), with its text centred
// on the skin's centre piece. A disabled button keeps its look and raises
// neither clicks nor mouse events. It shows a drop-down arrow in its middle
// while the control's reserved flag is set (only a loaded save sets it).
//
// Default skin "DefaultButtonSkin": frames 0 normal, 1 pressed, 2 hot,
// 3 focused, 4 disabled.

#include "Gui_Control.h"
#include "Gui_GuiImage.h"

namespace GUI {

class Button : public Control {
    CORE_DECLARE_CLASS_NAME(Button)
public:
    enum State { kNormal, kPressed, kHot, kDisabled, kFocused };

    static Core::Object* Create();
    // 64 x 64 at (0, 0); unless the HUD is loading, the default skin (75 x 25
    // until the first resize), font and frame table.
    Button();

    void Save(Core::File& file) override;

    void SetPosition(const Math::Point2D& position) override;
    void SetVisible(bool visible) override;
    void SetModulationColor(const Math::Color& color) override;
    void OnClick() override;
    void OnEvent2() override;
    void OnMouseClick() override;
    void OnMouseDoubleClick() override;
    void OnMouseHover() override;
    void OnMouseMove(const MouseEventArgs& args) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseUp(const MouseEventArgs& args) override;
    void OnMouseDown(const MouseEventArgs& args) override;
    void OnResize() override;
    void UpdatePosition() override;
    void Focus() override;
    void Unfocus() override;

    void SetNormalFrame(std::int32_t frame) { frames_[kNormal] = frame; }
    void SetPressedFrame(std::int32_t frame) { frames_[kPressed] = frame; }
    void SetHotFrame(std::int32_t frame) { frames_[kHot] = frame; }
    void SetDisabledFrame(std::int32_t frame) { frames_[kDisabled] = frame; }
    void SetFocusedFrame(std::int32_t frame) { frames_[kFocused] = frame; }
    std::int32_t GetFrame(State state) const { return frames_[state]; }
    // Selects the frame of the current state.
    void UpdateFrame();
    void RefreshSkin();

    std::int32_t GetState() const { return state_; }
    const Core::SmartPointer<GuiImage>& GetSkinImage() const { return skin_; }
    const Core::SmartPointer<Engine::TextRenderContext>& GetArrowRecord() const { return arrowRecord_; }

    // The text colour of a disabled button.
    static constexpr Math::Color kDisabledTextColor{0.6745098f, 0.65882355f, 0.6f, 1.0f};

protected:
    void LoadExtension(Core::File& file) override;
    void ApplySkin() override;
    void Draw(float dt) override;
    void OnEnabledChanged() override;
    void OnOpacityChanged() override;

private:
    void LoadArrows();

    std::int32_t frames_[5] = {0, 1, 2, 4, 3};
    std::int32_t state_ = kNormal;
    Core::SmartPointer<GuiImage> skin_;
    Core::SmartPointer<Engine::TextRenderContext> arrowRecord_;
    Core::SmartPointer<Renderer::ITexture> arrowTexture_;
    Core::SmartPointer<Renderer::ITexture> disabledArrowTexture_;
};

}  // namespace GUI
