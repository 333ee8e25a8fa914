/*
 * Runs the top level of the GUI. A HUD keeps an ordered list of top-level forms, a flat list of
 * every registered control, and seven raw pointers to controls in special roles such as active,
 * focused, captured and hovered. Once per frame, Update applies queued form removals and the
 * queued bring-to-front, updates the forms in order, picks the deepest hovered control, sets mouse
 * capture and finally removes controls queued for destruction. Queueing means handlers running
 * inside Update never change the lists being walked. Load reads a whole record into temporary
 * ownership and adopts its pointers only after every tree checks out.
 */
#include "Gui_HUD.h"

#include "Core_File.h"
#include "Engine_RenderQueue.h"
#include "Gui_Form.h"
#include "Gui_Input.h"

#include <algorithm>
#include <cmath>

namespace GUI {

namespace {

// The published HUD. It is set by the constructor and again by each Update, and a destructor
// clears it only when it still points at that HUD.
HUD* g_hud = nullptr;
// Reset to 0 at the start of each Update, and saved and loaded with the HUD.
float g_updateCounter = 0.0f;

// Compares by address through &*c, so it works on lists of smart pointers and of raw pointers
// alike. It removes every match, not just the first.
template <typename List>
void EraseAll(List& list, const Control* control) {
    list.erase(std::remove_if(list.begin(), list.end(), [control](const auto& c) { return &*c == control; }),
               list.end());
}

template <typename List>
bool Holds(const List& list, const Control* control) {
    for (const auto& c : list)
        if (&*c == control) return true;
    return false;
}

}  // namespace

float GetUpdateCounter() { return g_updateCounter; }
void SetUpdateCounter(float value) { g_updateCounter = value; }

int HUD::PushToLua(lua_State* state) { return Core::PushScriptObject(state, this, "HUD"); }

HUD::HUD() {
    graphics_ = std::make_unique<Graphics>();
    cursorManager_ = ENGINE_NEW CursorManager();
    // Publishes itself immediately, so controls and cursors created afterwards find this HUD.
    g_hud = this;
    GetInput().ShowCursor(false);
    defaultCursor_ = ENGINE_NEW Cursor(GetCursorPath("Arrow.png").View());
    defaultCursor_->SetHotSpot({0.0f, 32.0f});
}

HUD::~HUD() {
    Core::ForgetScriptHandles(this);
    // Controls dying below ask the published HUD to forget them: this one
    // takes itself out of the lists first, then lets go of the trees.
    PointerList controls;
    controls.swap(controls_);
    ReleaseControls(controls);
    ControlList forms, removals, destroys;
    forms.swap(forms_);
    removals.swap(pendingFormRemovals_);
    destroys.swap(pendingDestroys_);
    // The role pointers are cleared before the trees are released, so none of them points at a
    // dying control while the lists empty.
    activeControl_ = lastMouseDown_ = focusedControl_ = capturedControl_ = hoveredControl_ = pendingFront_ =
        modalForm_ = nullptr;
    // A different HUD published since then is left in place.
    if (g_hud == this) g_hud = nullptr;
    forms.clear();
    removals.clear();
    destroys.clear();
    defaultCursor_ = nullptr;
    cursorManager_ = nullptr;
    // The drawing object and cursor manager are released only after all control trees are gone.
    graphics_.reset();
}

HUD* HUD::GetInstance() { return g_hud; }

void HUD::Update(float dt) {
    // This HUD, its drawing object and cursor manager serve its frame, also
    // after another HUD (a test's) came and went.
    g_hud = this;
    graphics_->MakeCurrent();
    if (cursorManager_) cursorManager_->MakeCurrent();
    InputSource& input = GetInput();
    // 1. The system pointer shows only outside the window.
    const bool inWindow = input.IsInWindow();
    if (inWindow && systemCursorShown_) {
        systemCursorShown_ = false;
        input.ShowCursor(false);
    } else if (!inWindow && !systemCursorShown_) {
        systemCursorShown_ = true;
        input.ShowCursor(true);
    }
    // Keys claimed through TakeKey count for a single frame only.
    takenKeyCount_ = 0;
    // 2. Forms whose removal was queued.
    if (!pendingFormRemovals_.empty()) {
        ControlList removals;
        removals.swap(pendingFormRemovals_);
        // Removals queued later in this Update, for example by a form's handler, wait for the next
        // frame.
        for (const auto& control : removals) EraseAll(forms_, control.Get());
    }
    // 3, 4.
    g_updateCounter = 0.0f;
    // Moves the requested form to the end of forms_, making it the last to update. A request for a
    // control that is not a top-level form is simply dropped.
    if (pendingFront_) {
        // This smart pointer keeps the form alive while EraseAll drops its list entry.
        const Core::SmartPointer<Control> front(pendingFront_);
        if (Holds(forms_, front.Get())) {
            EraseAll(forms_, front.Get());
            forms_.push_back(front);
        }
        pendingFront_ = nullptr;
    }
    // 5 - 7. By index: a handler may add a form, which takes its input (and
    // its first update) from the next frame on, so that the press that made
    // it is not seen again.
    const std::size_t formCount = forms_.size();
    // Depths are reset for every form before the first form's Update runs.
    for (std::size_t i = 0; i < forms_.size(); ++i) forms_[i]->ResetDepth();
    // The bound min(formCount, size) skips forms added during this loop. For example, with 3
    // forms, a fourth added by the second form's handler is not updated this frame but does get
    // UpdateLayout below.
    for (std::size_t i = 0; i < std::min(formCount, forms_.size()); ++i) {
        // The copy keeps the form alive even if its own handler causes forms_ to drop it.
        const Core::SmartPointer<Control> form = forms_[i];
        form->Update(dt);
        form->PostUpdate(dt);
    }
    for (std::size_t i = 0; i < forms_.size(); ++i) forms_[i]->UpdateLayout();
    // 8 - 10.
    if (cursorManager_) cursorManager_->Update(dt);
    // With no hovered control, the default cursor is shown, or none if the cursor is hidden; a
    // hovered control leaves the cursor as it is. Capture then goes to the control hovered when a
    // button first goes down and lasts until all three buttons are up.
    hoveredControl_ = PickHoveredControl();
    if (!hoveredControl_ && cursorManager_) cursorManager_->SetCursor(cursorVisible_ ? defaultCursor_ : nullptr);
    // 11. Capture.
    if (!input.IsPressed(0) && !input.IsPressed(1) && !input.IsPressed(2))
        capturedControl_ = nullptr;
    else if (!capturedControl_)
        capturedControl_ = hoveredControl_;
    // 12. Destroys; a control that left the GUI meanwhile (with an ancestor)
    // is skipped.
    if (!pendingDestroys_.empty()) {
        ControlList destroys;
        // The swap means that destroys queued by a Remove below wait for the next frame.
        destroys.swap(pendingDestroys_);
        for (const auto& control : destroys)
            if (IsRegistered(control.Get())) control->Remove();
    }
}

void HUD::Render() {
    // Drawing goes through the current render queue's screen objects; when there is no current
    // queue, nothing is drawn.
    if (Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent()) queue->DrawScreenObjects();
}

// Follows the destructor's teardown order, but the HUD stays published and usable: the system
// pointer is hidden again and the queue's screen objects are cleared.
void HUD::Reset() {
    PointerList controls;
    controls.swap(controls_);
    ReleaseControls(controls);
    ControlList forms, removals, destroys;
    forms.swap(forms_);
    removals.swap(pendingFormRemovals_);
    destroys.swap(pendingDestroys_);
    activeControl_ = lastMouseDown_ = focusedControl_ = capturedControl_ = hoveredControl_ = pendingFront_ =
        modalForm_ = nullptr;
    systemCursorShown_ = false;
    GetInput().ShowCursor(false);
    if (Engine::RenderQueue* queue = Engine::RenderQueue::GetCurrent()) queue->ClearScreenObjects();
    loading_ = false;
    // The trees go last, once nothing names them.
    forms.clear();
    removals.clear();
    destroys.clear();
    // Emptied once more after the trees go, dropping anything registered while they were released.
    controls_.clear();
}

bool HUD::AddForm(const Core::SmartPointer<Control>& form) {
    // Accepts only a parentless control that is not already a form. The whole tree is then
    // registered and the form activated.
    if (!form || form->GetParent() || Holds(forms_, form.Get())) return false;
    forms_.push_back(form);
    RegisterTree(form.Get());
    if (auto* asForm = dynamic_cast<Form*>(form.Get())) asForm->OnAdded();
    form->Activate();
    return true;
}

// Removal from forms_ waits for the next Update, but the control is unregistered and cleared from
// every role pointer right away. The queued smart pointer keeps it alive until then, and its
// children stay registered.
void HUD::RemoveForm(Control* control) {
    if (!control) return;
    pendingFormRemovals_.push_back(Core::SmartPointer<Control>(control));
    UnregisterControl(control);
}

void HUD::RegisterControl(Control* control) {
    if (!control) return;
    // A control belongs to one HUD's list at a time.
    if (control->hud_ && control->hud_ != this) control->hud_->UnregisterControl(control);
    controls_.push_back(control);
    control->hud_ = this;
}

void HUD::RegisterTree(Control* root) {
    if (!root) return;
    // Children are visited even when the root is already registered, so calling this again on a
    // root also registers any subtree attached since.
    if (root->hud_ != this) RegisterControl(root);
    for (const auto& child : root->GetChildren()) RegisterTree(child.Get());
}

void HUD::UnregisterControl(Control* control) {
    EraseAll(controls_, control);
    ForgetControl(control);
    if (control && control->hud_ == this) control->hud_ = nullptr;
}

// Clears back-pointers only, for teardown paths where the list has already been swapped out.
void HUD::ReleaseControls(const PointerList& controls) {
    for (Control* control : controls)
        if (control->hud_ == this) control->hud_ = nullptr;
}

void HUD::ForgetControl(Control* control) {
    for (Control** reference : {&activeControl_, &lastMouseDown_, &focusedControl_, &capturedControl_,
                                &hoveredControl_, &pendingFront_, &modalForm_})
        if (*reference == control) *reference = nullptr;
}

void HUD::QueueDestroy(Control* control) {
    if (control) pendingDestroys_.push_back(Core::SmartPointer<Control>(control));
}

bool HUD::IsRegistered(const Control* control) const { return Holds(controls_, control); }

// Returns true for the first caller this frame that takes a key triggered this frame; later
// callers with the same code get false. Beyond kMaxTakenKeys distinct keys, further keys go
// unrecorded and can be taken again.
bool HUD::TakeKey(int code) {
    if (!GetInput().IsKeyTriggered(code)) return false;
    for (int i = 0; i < takenKeyCount_; ++i)
        if (takenKeys_[i] == code) return false;
    if (takenKeyCount_ < kMaxTakenKeys) takenKeys_[takenKeyCount_++] = code;
    return true;
}

// The modal form becomes active at once and is queued to move to the front on the next Update.
void HUD::SetModalForm(Control* control) { pendingFront_ = activeControl_ = modalForm_ = control; }

// Searches all registered controls, not forms_, for the deepest enabled and visible control
// without a parent. The >= comparison makes the later control in list order win a tie.
Control* HUD::GetTopmostForm() const {
    Control* best = nullptr;
    for (Control* control : controls_) {
        if (control->GetParent() || !control->GetEnabled() || !control->GetVisible()) continue;
        if (!best || control->GetDepth() >= best->GetDepth()) best = control;
    }
    return best;
}

void HUD::FlashModalForm() {
    // Flashes only while the modal form is the active control. flashRequests_ counts every call
    // that passes this check, even when the control is not a Form.
    if (!modalForm_ || modalForm_ != activeControl_) return;
    ++flashRequests_;
    if (auto* form = dynamic_cast<Form*>(modalForm_)) form->Flash();
}

Control* HUD::FindForm(std::string_view name) const {
    for (const auto& form : forms_)
        if (form->GetName().View() == name) return form.Get();
    return nullptr;
}

Control* HUD::GetForm(int index) const {
    if (index < 0 || index >= static_cast<int>(forms_.size())) return nullptr;
    return forms_[static_cast<std::size_t>(index)].Get();
}

// Picks the deepest enabled control under the mouse, with ties going to the later control in list
// order.
Control* HUD::PickHoveredControl() const {
    Control* best = nullptr;
    for (Control* control : controls_) {
        if (!control->GetEnabled() || !control->ContainsMouse()) continue;
        if (!best || control->GetDepth() >= best->GetDepth()) best = control;
    }
    return best;
}

// --- save and load -------------------------------------------------------------

void HUD::Save(Core::File& file) {
    // Each list is written as its count followed by each control as a stream object; readList in
    // LoadRecord mirrors this.
    auto writeList = [&file](const auto& list) {
        file << static_cast<std::uint32_t>(list.size());
        for (const auto& control : list) file.WriteObject(&*control);
    };
    writeList(forms_);
    writeList(pendingFormRemovals_);
    // Only controls of the GUI's trees: a registered control whose tree was
    // never added is not part of the GUI's state.
    PointerList inTrees;
    // Walks each control up to its root. For example, a button in a panel on form F is saved only
    // when F is in forms_ or pending removal.
    for (Control* control : controls_) {
        const Control* root = control;
        while (root->GetParent()) root = root->GetParent();
        if (Holds(forms_, root) || Holds(pendingFormRemovals_, root)) inTrees.push_back(control);
    }
    writeList(inTrees);
    writeList(pendingDestroys_);
    file.WriteObject(defaultCursor_.Get());
    // A role pointer outside the saved trees and forms is written as null, so the save never names
    // a control it did not write.
    for (Control* reference : {activeControl_, lastMouseDown_, focusedControl_, capturedControl_, hoveredControl_,
                               pendingFront_, modalForm_})
        file.WriteObject(Holds(inTrees, reference) || Holds(forms_, reference) ? reference : nullptr);
    file << cursorVisible_ << systemCursorShown_ << g_updateCounter;
    graphics_->Save(file);
    if (cursorManager_) cursorManager_->Save(file);
    // The mouse position comes last, and LoadRecord checks it as the record's final value.
    file << GetMousePosition();
}

// loading_ stays set for the whole read. A failed record marks the file failed and resets the HUD
// to empty rather than keeping half-loaded lists.
void HUD::Load(Core::File& file) {
    loading_ = true;
    const bool ok = LoadRecord(file);
    loading_ = false;
    if (!ok) {
        file.SetFailed();
        Reset();
    }
}

// Walks the tree depth-first with an explicit stack. Because seen is shared across forms, a
// control reachable twice, from one form or from two, fails the check.
bool HUD::IsSoundTree(Control* root, std::vector<const Control*>& seen) const {
    // Every control reachable from here is met once, and names as its parent
    // the control whose children hold it.
    std::vector<Control*> pending{root};
    while (!pending.empty()) {
        Control* control = pending.back();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), control) != seen.end()) return false;
        seen.push_back(control);
        for (const auto& child : control->GetChildren()) {
            // A child whose parent pointer differs from the control holding it fails the check.
            if (child->GetParent() != control) return false;
            pending.push_back(child.Get());
        }
    }
    return true;
}

bool HUD::LoadRecord(Core::File& file) {
    // Everything read is held here until the record is checked, so that no
    // pointer read from the stream can dangle meanwhile; what no tree owns
    // afterwards is released (and unregisters itself) when this goes.
    std::vector<Core::SmartPointer<Control>> keep;
    // Every object read is held in keep, so objects owned only by this record stay alive until the
    // function returns.
    auto readControl = [&file, &keep]() -> Control* {
        Control* control = Core::ReadObjectAs<Control>(file);
        if (control) keep.emplace_back(control);
        return control;
    };
    // Null entries are skipped and a failed stream stops the read. ControlList entries are stored
    // as smart pointers, PointerList entries as raw pointers.
    auto readList = [&](auto& list, bool counted) {
        std::uint32_t count = 0;
        if (!Core::ReadCount(file, count, 1)) return false;
        for (std::uint32_t i = 0; i < count; ++i) {
            Control* control = readControl();
            if (file.HasFailed()) return false;
            if (!control) continue;
            if constexpr (std::is_same_v<std::decay_t<decltype(list)>, ControlList>) {
                (void)counted;
                list.push_back(Core::SmartPointer<Control>(control));
            } else {
                list.push_back(control);
            }
        }
        return true;
    };
    // The lists are read straight into the HUD's own members; after a failure, Load's Reset clears
    // them again.
    const bool listsRead = readList(forms_, true) && readList(pendingFormRemovals_, true) &&
                           readList(controls_, false) && readList(pendingDestroys_, true);
    // Runs even after a failed list read, so every control read into controls_ points back here
    // and Reset can release it.
    for (Control* control : controls_) {
        if (control->hud_ && control->hud_ != this) control->hud_->UnregisterControl(control);
        control->hud_ = this;
    }
    if (!listsRead) return false;
    Core::SmartPointer<Cursor> cursor(Core::ReadObjectAs<Cursor>(file));
    if (file.HasFailed()) return false;
    // A null cursor in the record keeps the current default cursor.
    if (cursor) defaultCursor_ = cursor;
    // Read in Save's order: active, last mouse-down, focused, captured, hovered, pending front,
    // modal. They are applied only after all checks pass.
    Control* references[7] = {};
    for (Control*& reference : references) {
        reference = readControl();
        if (file.HasFailed()) return false;
    }
    bool cursorVisible = true, systemCursorShown = false;
    float counter = 0.0f;
    file >> cursorVisible >> systemCursorShown >> counter;
    if (file.HasFailed()) return false;
    graphics_->Load(file);
    if (file.HasFailed()) return false;
    // Into the live cursor manager: the one in the save never takes over.
    if (cursorManager_) cursorManager_->Load(file);
    Math::Point2D mouse;
    file >> mouse;
    // A cursor position is a window pixel: anything else is not a HUD record.
    constexpr float kFarthestCursor = 1.0e6f;
    // A position that reads as NaN, infinity or 2e6, for example, fails the record.
    if (!std::isfinite(mouse.x) || !std::isfinite(mouse.y) || std::fabs(mouse.x) > kFarthestCursor ||
        std::fabs(mouse.y) > kFarthestCursor)
        file.SetFailed();
    if (file.HasFailed()) return false;

    // The forms' trees must be trees of their own, and every other control
    // named must hang from a parent that holds it, up a chain that ends.
    std::vector<const Control*> seen;
    // Forms must have no parent, and their trees must not overlap.
    for (const auto& form : forms_)
        if (form->GetParent() || !IsSoundTree(form.Get(), seen)) return false;
    // Follows parent links upward, failing on a loop or on a parent that holds the control neither
    // among its children nor among its pending removals. A null control passes, so empty roles are
    // allowed.
    auto soundChain = [](const Control* control) {
        std::vector<const Control*> chain;
        for (const Control* c = control; c; c = c->GetParent()) {
            if (std::find(chain.begin(), chain.end(), c) != chain.end()) return false;
            chain.push_back(c);
            const Control* parent = c->GetParent();
            if (parent && !Holds(parent->GetChildren(), c) && !Holds(parent->GetPendingRemovals(), c)) return false;
        }
        return true;
    };
    for (const auto& list : {&pendingFormRemovals_, &pendingDestroys_})
        for (const auto& control : *list)
            if (!soundChain(control.Get())) return false;
    for (Control* control : controls_)
        if (!soundChain(control)) return false;
    for (Control* reference : references)
        if (!soundChain(reference)) return false;

    // Roles and counters are set only after every check passes, so a rejected record leaves none
    // of them pointing into it.
    activeControl_ = references[0];
    lastMouseDown_ = references[1];
    focusedControl_ = references[2];
    capturedControl_ = references[3];
    hoveredControl_ = references[4];
    pendingFront_ = references[5];
    modalForm_ = references[6];
    cursorVisible_ = cursorVisible;
    systemCursorShown_ = systemCursorShown;
    g_updateCounter = counter;
    // The saved mouse position is applied last.
    SetMousePosition(mouse);
    return true;
}

}  // namespace GUI
