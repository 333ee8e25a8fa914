#pragma once
// GUI::Control: the base of every GUI element, and itself an invisible
// container ("GUI::Control", 64 x 64 at (0, 0) when created by name).
//
// A control is a rectangle in window coordinates (y up) placed relative to
// its parent's client area, with children (drawn and updated in order, the
// last in front), a tab list (the children that are tab stops, by tab
// index), a focus flag, appearance settings and thirteen event lists. Each
// frame the HUD updates the top-level controls; a control's update reads the
// polled input (GUI::GetInput), raises the events it implies, moves the
// focus with Tab, clicks the focused control with Enter, then updates its
// children and draws.
//
// Trees are kept sound: a control is in at most one tree (adding a control
// that already has a parent, or an ancestor, is refused), and every path
// that takes a control out of the GUI, its destruction included, clears the
// references to it (the HUD's control references, the parent's last added
// control and selected child), so no dangling pointer is read or saved.
//
// Removal is deferred: Remove empties the control's subtree at once, but the
// control stays among its parent's children until the parent's next update.

#include "Core_ClassRegistry.h"
#include "Core_MemoryPool.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_BitmapFont.h"
#include "Engine_StringRenderContext.h"
#include "Gui_Cursor.h"
#include "Gui_Rectangle.h"
#include "Math_Color.h"
#include "Math_Point2D.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <vector>

namespace GUI {

class Control;
class HUD;

// The arguments of the mouse-move, mouse-up and mouse-down events: button 0
// left, 1 middle, 2 right, 3 none; the control's mouse position.
struct MouseEventArgs {
    std::int32_t button = 3;
    float x = 0.0f;
    float y = 0.0f;
};

// An event handler: called with the raising control, and the mouse
// arguments for the four mouse events that have them (else none).
template <typename Param>
class MemberFunctionBase1Param {
public:
    virtual ~MemberFunctionBase1Param() = default;
    virtual void Invoke(Param sender, const MouseEventArgs* args) = 0;
    virtual bool Matches(const void* object, const void* function, std::size_t functionSize) const = 0;
};

template <typename Target, typename Param>
class MemberFunction1Param final : public MemberFunctionBase1Param<Param> {
public:
    using Function = void (Target::*)(Param, const MouseEventArgs*);
    MemberFunction1Param(Target* object, Function function) : object_(object), function_(function) {}
    void Invoke(Param sender, const MouseEventArgs* args) override { (object_->*function_)(sender, args); }
    bool Matches(const void* object, const void* function, std::size_t functionSize) const override {
        return object == object_ && functionSize == sizeof(Function) &&
               std::memcmp(function, &function_, sizeof(Function)) == 0;
    }

private:
    Target* object_;
    Function function_;
};

class Control : public Core::Object {
    CORE_DECLARE_CLASS_NAME(Control)
public:
    using ControlList = std::vector<Core::SmartPointer<Control>, Core::PoolAllocator<Core::SmartPointer<Control>>>;
    using Handler = MemberFunctionBase1Param<Control*>;

    enum Event {
        kClick,
        kDoubleClick,
        kEvent2,
        kMouseClick,
        kMouseDoubleClick,
        kMouseEnter,
        kMouseHover,
        kMouseLeave,
        kMouseMove,
        kMouseUp,
        kMouseDown,
        kEvent11,
        kResize,
        kEventCount
    };

    static Core::Object* Create();

    Control(const Math::Point2D& position, const Math::Point2D& size);
    // Unregisters itself from the HUD (clearing every reference to it) and
    // lets go of its children, which forget it as their parent.
    ~Control() override;
    // Controls are not cloned.
    Core::Object* Clone() const override { return nullptr; }

    void Save(Core::File& file) override;
    // Fails the file on a record it cannot use (a child that is this control
    // or listed twice, a count beyond the stream); the caller discards it.
    void Load(Core::File& file) override;

    // --- geometry ---------------------------------------------------------
    // Stores the relative position, re-places the children, lays out.
    virtual void SetPosition(const Math::Point2D& position);
    const Math::Point2D& GetPosition() const { return position_; }
    Math::Point2D GetAbsolutePosition() const;
    // Stores the size and raises the resize event; no layout.
    void SetControlSize(float width, float height);
    Math::Point2D GetControlSize() const { return {width_, height_}; }
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }
    const NRectangle& GetRectangle() const { return rectangle_; }
    const NRectangle& GetClientRectangle() const { return clientRectangle_; }
    const NRectangle& GetClippedRectangle() const { return clippedRectangle_; }
    const NRectangle& GetClippedClientRectangle() const { return clippedClientRectangle_; }
    NRectangle GetClipRectangle() const;
    void SetClipMode(std::int32_t mode) { clipMode_ = mode; }
    std::int32_t GetClipMode() const { return clipMode_; }
    // Visible (with ancestors) and the mouse inside the rectangle as cut by
    // the parent's clip area.
    bool ContainsMouse() const;
    // Rectangle, client rectangle and clip rectangles from the positions and
    // sizes, then the children's.
    void UpdateLayout();

    // --- appearance -------------------------------------------------------
    virtual void SetText(std::string_view text) { text_ = Core::String(text); }
    virtual const Core::String& GetText() const { return text_; }
    void SetName(std::string_view name) { name_ = Core::String(name); }
    const Core::String& GetName() const { return name_; }
    // Plain names only (a folder of the skins or fonts folder); anything
    // else is refused and the old name stays. An equal name does nothing.
    bool SetSkin(std::string_view name);
    const Core::String& GetSkin() const { return skinName_; }
    virtual bool SetFont(std::string_view name);
    const Core::String& GetFontName() const { return fontName_; }
    const Core::SmartPointer<Engine::BitmapFont>& GetFont() const { return font_; }
    virtual void SetModulationColor(const Math::Color& color) { modulationColor_ = color; }
    const Math::Color& GetModulationColor() const { return modulationColor_; }
    void SetTextModulationColor(const Math::Color& color) { textModulationColor_ = color; }
    const Math::Color& GetTextModulationColor() const { return textModulationColor_; }
    // Kept within 0..1; tells the control and its descendants.
    virtual void SetOpacity(float opacity);
    // Own opacity times the parent's when that is below 1.
    float GetOpacity() const;
    float GetOwnOpacity() const { return opacity_; }
    virtual void SetVisible(bool visible);
    virtual void SetEnabled(bool enabled);
    // With the ancestors.
    bool GetVisible() const;
    bool GetEnabled() const;
    bool GetOwnVisible() const { return visible_; }
    bool GetOwnEnabled() const { return enabled_; }
    void SetAcceptsEnter(bool accepts) { acceptsEnter_ = accepts; }
    bool GetAcceptsEnter() const { return acceptsEnter_; }
    float GetDepth() const { return depth_; }
    const Core::SmartPointer<Cursor>& GetCursor() const { return cursor_; }
    void SetCursor(const Core::SmartPointer<Cursor>& cursor) { cursor_ = cursor; }
    const Core::SmartPointer<Engine::StringRenderContext>& GetTextRecord() const { return textRecord_; }
    // Counted; any Core object or none.
    void SetUserData(Core::Object* data) { userData_ = data; }
    Core::Object* GetUserData() const { return userData_.Get(); }

    // --- tree -------------------------------------------------------------
    // Refused (false) for none, this control, one of its ancestors, a
    // control that already has a parent or a top-level control of the HUD.
    bool AddControl(const Core::SmartPointer<Control>& child);
    Control* GetControl(int index) const;
    int GetControlsCount() const { return static_cast<int>(children_.size()); }
    Control* FindControl(std::string_view name) const;
    Control* GetParent() const { return parent_; }
    Control* GetLastAddedControl() const { return lastAdded_; }
    Control* GetSelectedChild() const { return selectedChild_; }
    const ControlList& GetChildren() const { return children_; }
    const ControlList& GetTabList() const { return tabList_; }
    const ControlList& GetPendingRemovals() const { return pendingRemovals_; }
    // Whether `control` is this one or lies below it.
    bool IsAncestorOf(const Control* control) const;
    // Deferred removal (see the top of this file).
    void Remove();
    void BringChildToFront(const Core::SmartPointer<Control>& child) { bringToFront_ = child; }

    // --- tab order and focus ----------------------------------------------
    void SetTabStop(bool tabStop);
    bool GetTabStop() const { return tabStop_; }
    void SetTabIndex(std::int32_t index) { tabIndex_ = index; }
    std::int32_t GetTabIndex() const { return tabIndex_; }
    void SortTabList();
    bool GetFocused() const { return focused_; }
    std::int32_t GetTabCursor() const { return tabCursor_; }
    std::int32_t GetPreviousTabCursor() const { return previousTabCursor_; }
    virtual void Focus();
    virtual void Unfocus();
    virtual void FocusNext();
    virtual bool SelectNextTabStop();
    virtual bool SelectTabStop(std::int32_t index);
    virtual void ApplyTabFocus();
    virtual void FocusFirstTabStop();
    void ResetTabCursor() { tabCursor_ = previousTabCursor_ = -1; }
    // Makes the top-level ancestor the HUD's active control.
    void Activate();

    // --- events -----------------------------------------------------------
    // Appends a handler unless the list already has one for the same object
    // and member function; none is ignored. Handlers live with the control.
    template <typename Target>
    void AddHandler(Event list, Target* object, void (Target::*function)(Control*, const MouseEventArgs*)) {
        if (!object || list < 0 || list >= kEventCount || HasHandler(list, object, &function, sizeof function)) return;
        handlers_[list].push_back(std::make_unique<MemberFunction1Param<Target, Control*>>(object, function));
    }
    // Appends a handler of another kind (a script function, say), unless
    // the list has one that Matches its `object` and `function` bytes.
    bool AddHandler(Event list, std::unique_ptr<Handler> handler, const void* object, const void* function,
                    std::size_t functionSize);
    bool HasHandler(Event list, const void* object, const void* function, std::size_t functionSize) const;
    std::size_t GetHandlerCount(Event list) const { return handlers_[list].size(); }

    virtual void OnClick() { Raise(kClick); }
    virtual void OnDoubleClick() { Raise(kDoubleClick); }
    virtual void OnEvent2() { Raise(kEvent2); }
    virtual void OnMouseClick() { Raise(kMouseClick); }
    virtual void OnMouseDoubleClick() { Raise(kMouseDoubleClick); }
    virtual void OnMouseEnter() { Raise(kMouseEnter); }
    virtual void OnMouseHover() { Raise(kMouseHover); }
    virtual void OnMouseLeave() { Raise(kMouseLeave); }
    virtual void OnMouseMove(const MouseEventArgs& args) { Raise(kMouseMove, &args); }
    virtual void OnMouseUp(const MouseEventArgs& args) { Raise(kMouseUp, &args); }
    virtual void OnMouseDown(const MouseEventArgs& args);
    virtual void OnEvent11(const MouseEventArgs& args) { Raise(kEvent11, &args); }
    virtual void OnResize() { Raise(kResize); }

    // --- per frame --------------------------------------------------------
    void Update(float dt);
    // Depth 0 for the control and every descendant.
    void ResetDepth();
    virtual void PostUpdate(float) {}
    virtual bool IsMouseOver() const { return mouseOver_; }
    bool IsMouseInside() const { return mouseInside_; }
    bool IsPressed() const { return pressed_; }
    virtual void UpdatePosition();

    bool GetReservedFlag() const { return reservedFlag_; }

protected:
    // What a subclass adds to the record, read after the control's own
    // fields while the record counts as being read.
    virtual void LoadExtension(Core::File&) {}
    // A control named by an uncounted field: an ancestor being read, or one
    // already held. One that came into being with this reference belongs to
    // nothing: it is freed and the record refused (none returned).
    static Control* ReadPlainControl(Core::File& file);
    // The skin name without ApplySkin (subclasses' default skins).
    void SetSkinName(std::string_view name) { skinName_ = Core::String(name); }
    // Width and height without the resize event.
    void SetSizeDirect(float width, float height) {
        width_ = width;
        height_ = height;
    }
    // The radio-button children: the first enabled one is checked when none
    // is (on the control's first update).
    void EnsureRadioChecked();
    virtual void ApplySkin() {}
    virtual void OnFontChanged() {}
    virtual void OnTopLevelMouseDown() {}
    virtual void OnUpdate(float) {}
    virtual void Draw(float) {}
    virtual Math::Point2D GetClientOffset() const { return {}; }
    virtual void MarkUpdated();
    virtual void OnEnabledChanged() {}
    virtual void OnOpacityChanged() {}
    virtual void UpdateClientRectangle() { clientRectangle_ = rectangle_; }

    void Raise(Event list, const MouseEventArgs* args = nullptr);

    NRectangle rectangle_;
    NRectangle clientRectangle_;

private:
    friend class HUD;

    static Control* ReadLoadedControl(Core::File& file);
    static bool ReadControls(Core::File& file, ControlList& list);
    void LoadFields(Core::File& file);
    bool ModalGatePasses() const;
    bool CaptureAllows() const;
    bool CanTakeFocus() const;
    bool HasHoveredChild() const;
    // Whether the top-level ancestor (or the control itself) is the HUD's
    // active control; true without a HUD.
    bool IsInActiveForm() const;
    bool HasFocusedChild() const;
    void UpdateClipRectangles();
    void Unregister();
    // Out of the HUD that holds the control in its list, and out of the
    // published HUD's references.
    void LeaveHud();
    void ProcessPendingRemovals();
    // Clears the last added control and the selected child when they name
    // `child`; sets tab cursors past the tab list's end back to -1.
    void ForgetChild(const Control* child);
    void NormaliseTabCursors();
    void UpdateMouseOver();
    void ApplyCursor();
    void HandleMouseHover();
    void HandleMouseMove();
    void HandleMousePress();
    void HandleMouseRelease();
    void RecordMouseDown();
    void RestoreSelectedChild();
    void PropagateOpacityChanged();
    void PropagateEnabledChanged();
    void FreeHandlers();

    std::vector<std::unique_ptr<Handler>> handlers_[kEventCount];
    Math::Point2D position_;
    NRectangle clippedRectangle_;
    NRectangle clippedClientRectangle_;
    ControlList children_;
    ControlList pendingRemovals_;
    Control* parent_ = nullptr;
    // The HUD whose control list holds this control (set and cleared by
    // that HUD), or none.
    HUD* hud_ = nullptr;
    // The parent a record names, while a load checks it.
    const Control* claimedParent_ = nullptr;
    bool loadInProgress_ = false;
    Control* lastAdded_ = nullptr;
    Control* selectedChild_ = nullptr;
    Core::String name_;
    Core::SmartPointer<Cursor> cursor_;
    Math::Color modulationColor_{1.0f, 1.0f, 1.0f, 1.0f};
    Math::Color textModulationColor_{1.0f, 1.0f, 1.0f, 1.0f};
    float opacity_ = 1.0f;
    bool visible_ = true;
    bool enabled_ = true;
    bool tabStop_ = true;
    bool focused_ = false;
    bool firstUpdatePending_ = true;
    std::int32_t tabIndex_ = 0;
    Core::String text_;
    Core::String fontName_;
    Core::SmartPointer<Engine::BitmapFont> font_;
    Core::SmartPointer<Engine::StringRenderContext> textRecord_;
    Core::String skinName_;
    float depth_ = 0.0f;
    std::int32_t clipMode_ = 2;
    std::int32_t tabCursor_ = -1;
    std::int32_t previousTabCursor_ = -1;
    Core::SmartPointer<Core::Object> userData_;
    ControlList tabList_;
    float width_ = 0.0f;
    float height_ = 0.0f;
    Math::Point2D previousMousePosition_;
    Math::Point2D mousePosition_;
    bool mouseInside_ = false;
    bool pressed_ = false;
    bool reservedFlag_ = false;
    bool firstClickPending_ = false;
    float doubleClickMinimum_ = 0.1f;
    float doubleClickMaximum_ = 0.5f;
    float timeSinceFirstClick_ = 0.0f;
    bool acceptsEnter_ = true;
    bool mouseOver_ = false;
    Core::SmartPointer<Control> bringToFront_;
};

}  // namespace GUI
