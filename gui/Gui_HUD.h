#pragma once
// GUI::HUD: the root of the GUI. It holds the top-level controls (forms) in
// drawing order, knows every control of every tree (the list hovering
// searches), and keeps the seven control references: active, last
// mouse-down, focused, captured, hovered, pending front and modal. The game
// updates it once a frame after polling the input, renders it after the
// scene, resets it on a level switch and saves it with the game.
//
// It owns the GUI's drawing object and cursor manager. The HUD constructed
// last is published (GetInstance) until it is destroyed; a second one (a
// test's) unpublishes only itself.
//
// Scripts see it as a "HUD" userdata, which becomes a dead handle when the
// HUD is destroyed.
//
// Destruction is deferred: QueueDestroy holds a counted reference until the
// end of the update, and skips a control that left the GUI meanwhile (with
// an ancestor queued before it, say).

#include "Core_MemoryPool.h"
#include "Core_Scriptable.h"
#include "Core_SmartPointer.h"
#include "Gui_Control.h"
#include "Gui_Cursor.h"
#include "Gui_Graphics.h"

#include <memory>
#include <string_view>
#include <vector>

namespace Core {
class File;
}

namespace GUI {

// The running update counter: 0 at the start of each HUD update, one more
// for each control's update, copied into that control's depth.
float GetUpdateCounter();
void SetUpdateCounter(float value);

class HUD : public Core::Scriptable {
public:
    using ControlList = Control::ControlList;
    using PointerList = std::vector<Control*, Core::PoolAllocator<Control*>>;

    HUD();
    virtual ~HUD();
    HUD(const HUD&) = delete;
    HUD& operator=(const HUD&) = delete;

    static HUD* GetInstance();
    int PushToLua(lua_State* state) override;

    void Update(float dt);
    // Draws and empties the current render queue's screen records.
    void Render();
    // Empties every list and reference and the queued screen records.
    void Reset();

    // A top-level control: appended to the form list and the control list,
    // then activated. Refused (false) for none, a control with a parent or
    // one already in the form list.
    bool AddForm(const Core::SmartPointer<Control>& form);
    void RemoveForm(Control* control);
    void RegisterControl(Control* control);
    // The control and its descendants, each unless this HUD holds it already
    // (taken from another HUD that does).
    void RegisterTree(Control* root);
    void UnregisterControl(Control* control);
    void ForgetControl(Control* control);
    void QueueDestroy(Control* control);
    bool IsRegistered(const Control* control) const;
    // A key pressed this frame that no control has taken yet: true once per
    // press (the control that gets true acts on it), false after.
    bool TakeKey(int code);

    void ShowCursor(bool show) { cursorVisible_ = show; }
    bool IsCursorVisible() const { return cursorVisible_; }
    bool IsLoading() const { return loading_; }

    Control* GetActiveControl() const { return activeControl_; }
    void SetActiveControl(Control* control) { activeControl_ = control; }
    Control* GetLastMouseDownControl() const { return lastMouseDown_; }
    void SetLastMouseDownControl(Control* control) { lastMouseDown_ = control; }
    Control* GetFocusedControl() const { return focusedControl_; }
    void SetFocusedControl(Control* control) { focusedControl_ = control; }
    Control* GetCapturedControl() const { return capturedControl_; }
    Control* GetHoveredControl() const { return hoveredControl_; }
    Control* GetPendingFront() const { return pendingFront_; }
    void SetPendingFront(Control* control) { pendingFront_ = control; }
    Control* GetModalForm() const { return modalForm_; }
    // Pending front, active control and modal form all become `control`.
    void SetModalForm(Control* control);
    // The visible, enabled top-level control of highest depth, or none.
    Control* GetTopmostForm() const;
    // Asks the modal form to flash (while it is the active control).
    void FlashModalForm();
    std::uint32_t GetFlashRequestCount() const { return flashRequests_; }
    // The first form of that name, or none.
    Control* FindForm(std::string_view name) const;
    // The form at a 0-based index, or none outside the list.
    Control* GetForm(int index) const;
    int GetFormCount() const { return static_cast<int>(forms_.size()); }
    const ControlList& GetForms() const { return forms_; }
    const PointerList& GetControls() const { return controls_; }
    Control* PickHoveredControl() const;

    Graphics& GetGraphics() { return *graphics_; }
    const Core::SmartPointer<CursorManager>& GetCursorManager() const { return cursorManager_; }
    const Core::SmartPointer<Cursor>& GetDefaultCursor() const { return defaultCursor_; }

    // The HUD's record. A load that fails (short or corrupt stream, a tree
    // that is not a tree) leaves the HUD reset and the file failed.
    void Save(Core::File& file);
    void Load(Core::File& file);

private:
    bool LoadRecord(Core::File& file);
    // Clears the owner of every control of a list this HUD lets go of.
    void ReleaseControls(const PointerList& controls);
    bool IsSoundTree(Control* root, std::vector<const Control*>& seen) const;

    ControlList forms_;
    ControlList pendingFormRemovals_;
    PointerList controls_;
    ControlList pendingDestroys_;
    std::unique_ptr<Graphics> graphics_;
    Core::SmartPointer<CursorManager> cursorManager_;
    Core::SmartPointer<Cursor> defaultCursor_;
    Control* activeControl_ = nullptr;
    Control* lastMouseDown_ = nullptr;
    Control* focusedControl_ = nullptr;
    Control* capturedControl_ = nullptr;
    Control* hoveredControl_ = nullptr;
    Control* pendingFront_ = nullptr;
    Control* modalForm_ = nullptr;
    bool cursorVisible_ = true;
    bool systemCursorShown_ = false;
    bool loading_ = false;
    std::uint32_t flashRequests_ = 0;
    // The keys taken during the current update.
    static constexpr int kMaxTakenKeys = 8;
    int takenKeys_[kMaxTakenKeys] = {};
    int takenKeyCount_ = 0;
};

}  // namespace GUI
