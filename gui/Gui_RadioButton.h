#pragma once
// GUI::RadioButton: a checkable control drawn only by its nine-slice skin.
// The radio buttons that share a parent form a group: checking one unchecks
// the others (after its own checked event has run). A radio button without
// a parent is a group of one.
//
// Skin frames (default "DefaultRadioButtonSkin", 13 x 13): 0-4 unchecked
// focused, normal, disabled, hot, pressed; 5-9 the same, checked.

#include "Gui_Control.h"
#include "Gui_GuiImage.h"

namespace GUI {

class RadioButton : public Control {
    CORE_DECLARE_CLASS_NAME(RadioButton)
public:
    static Core::Object* Create();
    RadioButton();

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

    void SetChecked(bool checked);
    bool IsChecked() const { return checked_; }
    virtual void OnChecked();

    template <typename Target>
    void AddCheckedHandler(Target* object, void (Target::*function)(Control*, const MouseEventArgs*)) {
        if (!object) return;
        for (const auto& h : checkedHandlers_)
            if (h->Matches(object, &function, sizeof function)) return;
        checkedHandlers_.push_back(std::make_unique<MemberFunction1Param<Target, Control*>>(object, function));
    }

    const Core::SmartPointer<GuiImage>& GetSkinImage() const { return skin_; }

protected:
    void LoadExtension(Core::File& file) override;
    void ApplySkin() override;
    void Draw(float dt) override;
    void OnEnabledChanged() override;
    void OnOpacityChanged() override;

private:
    void SelectLook();
    void Show(std::uint32_t unchecked) {
        if (skin_) skin_->SelectFrame(checked_ ? unchecked + 5 : unchecked);
    }

    std::vector<std::unique_ptr<Handler>> checkedHandlers_;
    Core::SmartPointer<GuiImage> skin_;
    bool checked_ = false;
};

}  // namespace GUI
