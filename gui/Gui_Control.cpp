/*
 * Implements the base GUI control: a node in a parent/child tree that keeps its absolute and
 * clipped rectangles, opacity, visibility, enabled state and a sorted tab list, and that takes
 * part in the HUD's focus, hover, capture and modal bookkeeping. Each Update runs on one control
 * and then recurses into its children: it applies a pending bring-to-front, drains queued
 * removals, does first-update focus and radio setup, routes Tab and Enter, and turns hover and
 * button state into enter, leave, move, down, click, double-click and up calls before OnUpdate,
 * the children's updates and Draw. Geometry changes flow down the tree through UpdateLayout and
 * UpdatePosition, and opacity and enabled changes through the Propagate methods. Save writes the
 * fields in a fixed order that LoadFields reads back in the same order. While reading, LoadFields
 * checks that the children form a tree naming this control as parent, and only then is any
 * subclass extension read.
 */
#include "Gui_Control.h"

#include "Core_File.h"
#include "Engine_FontCache.h"
#include "Engine_RenderingApplication.h"
#include "Gui_Graphics.h"
#include "Gui_HUD.h"
#include "Gui_Input.h"
#include "Gui_RadioButton.h"
#include "Input_Keys.h"

#include <algorithm>

CORE_IMPLEMENT_CLASS_NAME(GUI::Control, "GUI::Control")
Core::Object* GUI::Control::Create() { return ENGINE_NEW Control({0.0f, 0.0f}, {64.0f, 64.0f}); }
CORE_REGISTER_CLASS(GUI::Control, "GUI::Control")

namespace GUI {

namespace {

// Linear search by pointer identity; the control is never dereferenced, so a null or already
// released pointer can still be checked.
bool Contains(const Control::ControlList& list, const Control* control) {
    for (const auto& c : list)
        if (c.Get() == control) return true;
    return false;
}

// Removes only the first entry equal to the control; a duplicate stays, and a control not in the
// list leaves it unchanged.
void EraseFirst(Control::ControlList& list, const Control* control) {
    for (auto it = list.begin(); it != list.end(); ++it)
        if (it->Get() == control) {
            list.erase(it);
            return;
        }
}

// Prefers the current font cache, so controls naming the same font can share one; without a cache,
// each call builds its own BitmapFont from the path.
Core::SmartPointer<Engine::BitmapFont> LookUpFont(std::string_view name) {
    const Core::String path = GetFontPath(name);
    if (Engine::FontCache* cache = Engine::GetCurrentFontCache()) return cache->GetFont(path.View());
    return Core::SmartPointer<Engine::BitmapFont>(ENGINE_NEW Engine::BitmapFont(path.View()));
}

// A name kept in a save or set by a script: empty (none) or a plain name.
bool IsUsableName(std::string_view name) { return name.empty() || IsPlainName(name); }

}  // namespace

// Starts with the default arrow cursor, hot spot at (0, 32), and builds its rectangles at once;
// with no parent yet, the absolute position is the given position.
Control::Control(const Math::Point2D& position, const Math::Point2D& size)
    : position_(position), width_(size.x), height_(size.y) {
    textRecord_ = ENGINE_NEW Engine::StringRenderContext();
    cursor_ = ENGINE_NEW Cursor(GetCursorPath("Arrow.png").View());
    cursor_->SetHotSpot({0.0f, 32.0f});
    UpdateLayout();
}

// Detaches from both its own HUD and the published one, clears the parent's plain pointers to this
// control, and nulls the parent pointer of each child, pending removal and tab member that still
// names this control, so none keeps pointing at freed memory.
Control::~Control() {
    LeaveHud();
    if (parent_) parent_->ForgetChild(this);
    for (const auto& list : {&children_, &pendingRemovals_, &tabList_})
        for (const auto& child : *list)
            if (child && child->parent_ == this) child->parent_ = nullptr;
}

// --- geometry ----------------------------------------------------------------

void Control::SetPosition(const Math::Point2D& position) {
    position_ = position;
    // The children recompute from the new position_, which they read through GetAbsolutePosition;
    // UpdateLayout then rebuilds this control and walks the children once more.
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdatePosition();
    UpdateLayout();
}

// Each ancestor adds its client offset and its own position. Example: a child at (5, 5) in a form
// at (100, 50) with client offset (2, 20) lands at (107, 75).
Math::Point2D Control::GetAbsolutePosition() const {
    if (!parent_) return position_;
    const Math::Point2D offset = parent_->GetClientOffset();
    const Math::Point2D parentPosition = parent_->GetAbsolutePosition();
    return {offset.x + parentPosition.x + position_.x, offset.y + parentPosition.y + position_.y};
}

// Only the size fields change here; any rebuilding that depends on the size is left to OnResize.
void Control::SetControlSize(float width, float height) {
    width_ = width;
    height_ = height;
    OnResize();
}

// A top-level control clips to the whole screen; a child clips to its parent's clipped client area
// in mode 2 and to the parent's clipped outer rectangle in any other mode.
NRectangle Control::GetClipRectangle() const {
    if (!parent_) return NRectangle(0.0f, 0.0f, static_cast<float>(GetScreenWidth()), static_cast<float>(GetScreenHeight()));
    return clipMode_ == 2 ? parent_->clippedClientRectangle_ : parent_->clippedRectangle_;
}

// Hidden controls, or those under a hidden ancestor, never contain the mouse. In modes 1 and 2,
// the hit area is first cut down to the parent's clipped area, and an empty cut means the mouse is
// never inside.
bool Control::ContainsMouse() const {
    if (!GetVisible()) return false;
    const Math::Point2D p = GetAbsolutePosition();
    NRectangle area(p.x, p.y, width_, height_);
    if (parent_ && (clipMode_ == 1 || clipMode_ == 2)) {
        NRectangle cut;
        if (!IntersectRectangles(cut, area, clipMode_ == 2 ? parent_->clippedClientRectangle_ : parent_->clippedRectangle_))
            return false;
        area = cut;
    }
    const Math::Point2D mouse = GetMousePosition();
    return area.IsInside(mouse.x, mouse.y);
}

// Outer rectangle, then client rectangle, then clip rectangles, in that order because clipping
// reads both. Children go last because their clipping reads this control's clipped rectangles.
void Control::UpdateLayout() {
    const Math::Point2D p = GetAbsolutePosition();
    rectangle_ = NRectangle(p.x, p.y, width_, height_);
    UpdateClientRectangle();
    UpdateClipRectangles();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdateLayout();
}

// Both rectangles start unclipped, which mode 0 and top-level controls keep. Otherwise each is
// intersected with the parent's chosen clipped area, and a rectangle that misses that area becomes
// an empty NRectangle.
void Control::UpdateClipRectangles() {
    clippedRectangle_ = rectangle_;
    clippedClientRectangle_ = clientRectangle_;
    if (clipMode_ == 0 || !parent_) return;
    NRectangle area;
    if (clipMode_ == 2)
        area = parent_->clippedClientRectangle_;
    else if (clipMode_ == 1)
        area = parent_->clippedRectangle_;
    NRectangle cut;
    clippedRectangle_ = IntersectRectangles(cut, rectangle_, area) ? cut : NRectangle();
    clippedClientRectangle_ = IntersectRectangles(cut, clientRectangle_, area) ? cut : NRectangle();
}

void Control::UpdatePosition() {
    // Follows the parent's new absolute position, then the children follow.
    const Math::Point2D p = GetAbsolutePosition();
    rectangle_ = NRectangle(p.x, p.y, width_, height_);
    UpdateClientRectangle();
    UpdateClipRectangles();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->UpdatePosition();
}

// --- appearance --------------------------------------------------------------

bool Control::SetSkin(std::string_view name) {
    // An unusable name is refused with false. The same name returns true without reapplying, so
    // ApplySkin runs only on a real change.
    if (!IsUsableName(name)) return false;
    if (skinName_.View() == name) return true;
    skinName_ = Core::String(name);
    ApplySkin();
    return true;
}

bool Control::SetFont(std::string_view name) {
    if (!IsUsableName(name)) return false;
    if (fontName_.View() == name) return true;
    fontName_ = Core::String(name);
    // An empty name clears the font. OnFontChanged runs after the pointer is set, on every real
    // change.
    font_ = name.empty() ? nullptr : LookUpFont(name);
    OnFontChanged();
    return true;
}

void Control::SetOpacity(float opacity) {
    // Clamped to [0, 1], so 1.5 is stored as 1. The whole subtree is told because each
    // descendant's effective opacity multiplies in this value.
    if (opacity < 0.0f) opacity = 0.0f;
    if (opacity > 1.0f) opacity = 1.0f;
    opacity_ = opacity;
    PropagateOpacityChanged();
}

void Control::PropagateOpacityChanged() {
    OnOpacityChanged();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->PropagateOpacityChanged();
}

// Effective opacity is the product up the chain: 0.5 on a child under a parent at 0.4 gives 0.2. A
// parent at 1 leaves the child's own value.
float Control::GetOpacity() const {
    if (parent_) {
        const float parentOpacity = parent_->GetOpacity();
        if (parentOpacity < 1.0f) return opacity_ * parentOpacity;
    }
    return opacity_;
}

// Visibility and enabled state are inherited: a control counts only if it and every ancestor have
// the flag set.
bool Control::GetVisible() const { return visible_ && (!parent_ || parent_->GetVisible()); }

bool Control::GetEnabled() const { return enabled_ && (!parent_ || parent_->GetEnabled()); }

void Control::SetVisible(bool visible) {
    visible_ = visible;
    const bool wasFocused = focused_;
    // A hidden control gives up its focus before the focus moves on, so it is
    // never left focused (and clicked by Enter) out of sight.
    if (!visible && focused_) {
        focused_ = false;
        if (HUD* hud = HUD::GetInstance(); hud && hud->GetFocusedControl() == this) hud->SetFocusedControl(nullptr);
    }
    // When a focused control is hidden, the parent's tab cursor advances past it to the next
    // member that can take focus, and that member is focused; the hidden control fails
    // CanTakeFocus, so it is skipped.
    if (parent_ && wasFocused && enabled_ && parent_->GetEnabled()) {
        if (parent_->SelectNextTabStop()) parent_->ApplyTabFocus();
    }
}

void Control::SetEnabled(bool enabled) {
    enabled_ = enabled;
    const bool wasFocused = focused_;
    // Unfocus does nothing on a disabled control, so the flag is cleared
    // here: re-enabling must not leave two focused controls.
    if (!enabled && focused_) {
        focused_ = false;
        if (HUD* hud = HUD::GetInstance(); hud && hud->GetFocusedControl() == this) hud->SetFocusedControl(nullptr);
    }
    // Focus moves on when the focused control was disabled, or when the parent chain itself is
    // disabled. SelectNextTabStop only lands on members that can take focus, so a list with none
    // leaves the cursor where it was.
    if (parent_ && wasFocused && (!enabled || !parent_->GetEnabled())) {
        if (parent_->SelectNextTabStop()) parent_->ApplyTabFocus();
    }
    // Every descendant's OnEnabledChanged runs, since their effective enabled state follows this
    // flag.
    PropagateEnabledChanged();
}

void Control::PropagateEnabledChanged() {
    OnEnabledChanged();
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->PropagateEnabledChanged();
}

// --- tree --------------------------------------------------------------------

bool Control::IsAncestorOf(const Control* control) const {
    // Walks up from the given control. A control counts as its own ancestor, and null gives false.
    for (const Control* c = control; c; c = c->parent_)
        if (c == this) return true;
    return false;
}

bool Control::AddControl(const Core::SmartPointer<Control>& child) {
    // Refused: null, this control itself, an ancestor (which would make a cycle), a child that
    // already has a parent, and a control listed as a form by either HUD.
    if (!child || child.Get() == this || child->IsAncestorOf(this) || child->parent_) return false;
    // A tree built outside any HUD registers with the published one.
    HUD* hud = hud_ ? hud_ : HUD::GetInstance();
    if (hud && Contains(hud->GetForms(), child.Get())) return false;
    if (child->hud_ && Contains(child->hud_->GetForms(), child.Get())) return false;
    child->parent_ = this;
    children_.push_back(child);
    // Only tab stops join the tab list; the sort then renumbers tabIndex_ to list positions.
    if (child->tabStop_) tabList_.push_back(child);
    SortTabList();
    // Now that parent_ is set, the child's rectangles are rebuilt relative to this control.
    child->UpdatePosition();
    lastAdded_ = child.Get();
    if (hud) hud->RegisterTree(child.Get());
    return true;
}

// An out-of-range index, negative included, gives null rather than failing.
Control* Control::GetControl(int index) const {
    if (index < 0 || index >= static_cast<int>(children_.size())) return nullptr;
    return children_[static_cast<std::size_t>(index)].Get();
}

// Returns the first direct child with exactly that name; grandchildren are not searched, and no
// match gives null.
Control* Control::FindControl(std::string_view name) const {
    for (const auto& child : children_)
        if (child->name_.View() == name) return child.Get();
    return nullptr;
}

// Unregister empties this control's own subtree at once, while the link to the parent is only
// queued; the parent drops it from its lists on its next ProcessPendingRemovals. A top-level
// control is removed from the HUD's forms instead.
void Control::Remove() {
    HUD* hud = hud_ ? hud_ : HUD::GetInstance();
    Unregister();
    if (parent_) {
        // The queue holds a counted reference, which keeps this control alive until the parent
        // processes it.
        parent_->pendingRemovals_.push_back(Core::SmartPointer<Control>(this));
        if (hud) hud->ForgetControl(this);
    } else if (hud) {
        hud->RemoveForm(this);
    }
    if (hud) hud->ForgetControl(this);
}

// Depth first: each descendant leaves the HUD before this control does. The children are swapped
// into a local list, so they stay referenced while their parent pointers are cleared, and are
// released when it goes out of scope.
void Control::Unregister() {
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->Unregister();
    LeaveHud();
    // The subtree is gone at once: its members no longer name this control.
    ControlList children;
    children.swap(children_);
    for (const auto& child : children)
        if (child->parent_ == this) child->parent_ = nullptr;
    // With no children left, every plain child pointer and the tab cursors are reset so none names
    // a released control.
    tabList_.clear();
    lastAdded_ = nullptr;
    selectedChild_ = nullptr;
    bringToFront_ = nullptr;
    ResetTabCursor();
}

// Unregisters from the HUD this control belongs to and also makes the published HUD forget it,
// since the two need not be the same.
void Control::LeaveHud() {
    HUD* published = HUD::GetInstance();
    if (hud_) hud_->UnregisterControl(this);
    if (published) published->ForgetControl(this);
}

// The queue is swapped into a local list first, so a removal that queues more removals does not
// change the list being walked; those wait for the next call.
void Control::ProcessPendingRemovals() {
    if (pendingRemovals_.empty()) return;
    ControlList queue;
    queue.swap(pendingRemovals_);
    for (const auto& control : queue) {
        // An entry naming this control itself is skipped.
        if (control.Get() == this) continue;
        EraseFirst(children_, control.Get());
        EraseFirst(tabList_, control.Get());
        SortTabList();
        control->LeaveHud();
        ForgetChild(control.Get());
        // The parent pointer is cleared only if no other entry still holds the child and the child
        // still names this control; a child listed twice keeps its parent.
        if (!Contains(children_, control.Get()) && control->parent_ == this) control->parent_ = nullptr;
    }
    // Run once after all removals, since the tab list may have shrunk under the cursors.
    NormaliseTabCursors();
}

// Clears only the plain, uncounted pointers; the counted lists are left to the caller.
void Control::ForgetChild(const Control* child) {
    if (lastAdded_ == child) lastAdded_ = nullptr;
    if (selectedChild_ == child) selectedChild_ = nullptr;
}

// Cursors past the end fall back to -1, meaning none: with 2 members, a cursor of 2 becomes -1.
// Negative values are left as they are.
void Control::NormaliseTabCursors() {
    const auto size = static_cast<std::int32_t>(tabList_.size());
    if (tabCursor_ >= size) tabCursor_ = -1;
    if (previousTabCursor_ >= size) previousTabCursor_ = -1;
}

// --- tab order and focus -----------------------------------------------------

void Control::SortTabList() {
    // The stable sort keeps insertion order among equal indices, then indices are rewritten as
    // 0..n-1. Example: members with tabIndex_ 5, 2, 5 are ordered 2, 5, 5 and renumbered 0, 1, 2.
    std::stable_sort(tabList_.begin(), tabList_.end(),
                     [](const Core::SmartPointer<Control>& a, const Core::SmartPointer<Control>& b) {
                         return a->tabIndex_ < b->tabIndex_;
                     });
    for (std::size_t i = 0; i < tabList_.size(); ++i) tabList_[i]->tabIndex_ = static_cast<std::int32_t>(i);
}

// An unchanged value returns at once, so this path never adds the control to the tab list twice.
// Without a parent only the flag changes, and AddControl lists the control later.
void Control::SetTabStop(bool tabStop) {
    if (tabStop == tabStop_) return;
    tabStop_ = tabStop;
    if (!parent_) return;
    if (tabStop)
        parent_->tabList_.push_back(Core::SmartPointer<Control>(this));
    else
        EraseFirst(parent_->tabList_, this);
    parent_->SortTabList();
    parent_->NormaliseTabCursors();
}

// Focus needs the control and every ancestor to be both enabled and visible.
bool Control::CanTakeFocus() const { return GetEnabled() && GetVisible(); }

// Disabled controls ignore Focus. Other controls' focused_ flags are not touched here, so callers
// such as ApplyTabFocus and Activate unfocus the previous control themselves.
void Control::Focus() {
    if (!GetEnabled()) return;
    focused_ = true;
    if (HUD* hud = HUD::GetInstance()) hud->SetFocusedControl(this);
}

// The HUD's focus is cleared only when it names this control, so unfocusing a stale control does
// not drop another control's focus.
void Control::Unfocus() {
    if (!GetEnabled()) return;
    focused_ = false;
    if (HUD* hud = HUD::GetInstance(); hud && hud->GetFocusedControl() == this) hud->SetFocusedControl(nullptr);
}

// Advances cyclically to the next member that can take focus, starting after the current cursor,
// or at 0 if there is none. Example: with 3 members, cursor 2 and member 0 disabled, member 0 is
// skipped and the cursor becomes 1. The up-front check keeps the loop from spinning forever.
// Returns false if the search lands back on the same member.
bool Control::SelectNextTabStop() {
    const auto size = static_cast<std::int32_t>(tabList_.size());
    bool any = false;
    for (const auto& member : tabList_) any = any || member->CanTakeFocus();
    if (!any) return false;
    previousTabCursor_ = tabCursor_;
    std::int32_t cursor = tabCursor_ >= 0 && tabCursor_ < size ? tabCursor_ : -1;
    do {
        cursor = (cursor + 1) % size;
    } while (!tabList_[static_cast<std::size_t>(cursor)]->CanTakeFocus());
    tabCursor_ = cursor;
    return tabCursor_ != previousTabCursor_;
}

// Refused when the index is already the cursor, out of range, or names a member that cannot take
// focus. The old cursor is kept so ApplyTabFocus can unfocus it.
bool Control::SelectTabStop(std::int32_t index) {
    const auto size = static_cast<std::int32_t>(tabList_.size());
    if (index == tabCursor_ || size == 0 || index < 0 || index >= size) return false;
    if (!tabList_[static_cast<std::size_t>(index)]->CanTakeFocus()) return false;
    previousTabCursor_ = tabCursor_;
    tabCursor_ = index;
    return true;
}

// Does nothing if the member under the cursor cannot take focus. Otherwise the previous member is
// unfocused, only if it differs and is still in range, before the new one is focused.
void Control::ApplyTabFocus() {
    const auto size = static_cast<std::int32_t>(tabList_.size());
    if (size == 0 || tabCursor_ < 0 || tabCursor_ >= size) return;
    Control* member = tabList_[static_cast<std::size_t>(tabCursor_)].Get();
    if (!member->CanTakeFocus()) return;
    if (tabCursor_ != previousTabCursor_ && previousTabCursor_ >= 0 && previousTabCursor_ < size)
        tabList_[static_cast<std::size_t>(previousTabCursor_)]->Unfocus();
    member->Focus();
}

// Both cursors are set to the first eligible member, so a later ApplyTabFocus has no other member
// to unfocus. With no eligible member, the cursors stay unchanged.
void Control::FocusFirstTabStop() {
    for (std::size_t i = 0; i < tabList_.size(); ++i) {
        if (!tabList_[i]->CanTakeFocus()) continue;
        tabCursor_ = previousTabCursor_ = static_cast<std::int32_t>(i);
        tabList_[i]->Focus();
        return;
    }
}

// One Tab press: focus is applied only when the cursor actually moved.
void Control::FocusNext() {
    if (SelectNextTabStop()) ApplyTabFocus();
}

// Walks up to the top-level form holding this control. If that form is not already active, it is
// queued to come to the front (only while some form is topmost), the old active form is unfocused,
// and the form becomes active and focused.
void Control::Activate() {
    HUD* hud = HUD::GetInstance();
    if (!hud) return;
    Control* top = this;
    while (top->parent_) top = top->parent_;
    if (hud->GetActiveControl() == top) return;
    if (hud->GetTopmostForm()) hud->SetPendingFront(top);
    if (Control* active = hud->GetActiveControl()) active->Unfocus();
    hud->SetActiveControl(top);
    top->Focus();
}

// --- events ------------------------------------------------------------------

bool Control::AddHandler(Event list, std::unique_ptr<Handler> handler, const void* object, const void* function,
                         std::size_t functionSize) {
    // Refused: a null handler or object, an out-of-range list, or an object and function already
    // in that list, so the same handler is never registered twice.
    if (!handler || !object || list < 0 || list >= kEventCount) return false;
    if (HasHandler(list, object, function, functionSize)) return false;
    handlers_[list].push_back(std::move(handler));
    return true;
}

// Whether two registrations match is left to each handler's Matches, given the object, the
// function bytes and their size.
bool Control::HasHandler(Event list, const void* object, const void* function, std::size_t functionSize) const {
    if (list < 0 || list >= kEventCount) return false;
    for (const auto& h : handlers_[list])
        if (h->Matches(object, function, functionSize)) return true;
    return false;
}

void Control::Raise(Event list, const MouseEventArgs* args) {
    // By index: a handler may add handlers to the list it runs from.
    auto& handlers = handlers_[list];
    // handlers.size() is read on each pass, so handlers added during the loop also run in this
    // call.
    for (std::size_t i = 0; i < handlers.size(); ++i) handlers[i]->Invoke(this, args);
}

// On a top-level control, the HUD's focused control first gets OnTopLevelMouseDown; on a child,
// the parent's tab cursor moves to this control's tab index and focus follows. The form is then
// activated. A child records itself as the last pressed control and as its parent's selected
// child, while a form restores its selected child; handlers run last.
void Control::OnMouseDown(const MouseEventArgs& args) {
    HUD* hud = HUD::GetInstance();
    if (!parent_) {
        if (hud && hud->GetFocusedControl()) hud->GetFocusedControl()->OnTopLevelMouseDown();
    } else if (parent_->SelectTabStop(tabIndex_)) {
        parent_->ApplyTabFocus();
    }
    Activate();
    if (parent_)
        RecordMouseDown();
    else
        RestoreSelectedChild();
    Raise(kMouseDown, &args);
}

// Disabled or hidden controls record nothing.
void Control::RecordMouseDown() {
    if (!GetEnabled() || !GetVisible()) return;
    if (HUD* hud = HUD::GetInstance()) hud->SetLastMouseDownControl(this);
    if (parent_) parent_->selectedChild_ = this;
}

// A selected child that is no longer held is dropped. One that is held but disabled or hidden
// stays selected without being recorded.
void Control::RestoreSelectedChild() {
    if (!selectedChild_) return;
    if (!Contains(children_, selectedChild_)) {
        selectedChild_ = nullptr;
        return;
    }
    if (selectedChild_->GetEnabled() && selectedChild_->GetVisible())
        if (HUD* hud = HUD::GetInstance()) hud->SetLastMouseDownControl(selectedChild_);
}

// --- per frame -----------------------------------------------------------------

bool Control::ModalGatePasses() const {
    // While a modal form is up, only that form and its direct children pass; deeper descendants do
    // not.
    HUD* hud = HUD::GetInstance();
    const Control* modal = hud ? hud->GetModalForm() : nullptr;
    return !modal || modal == this || modal == parent_;
}

// Mouse handling goes through when nothing holds the capture or this control holds it.
bool Control::CaptureAllows() const {
    HUD* hud = HUD::GetInstance();
    const Control* captured = hud ? hud->GetCapturedControl() : nullptr;
    return !captured || captured == this;
}

// True only when one of the direct children is the HUD's hovered control; a hidden control reports
// false.
bool Control::HasHoveredChild() const {
    HUD* hud = HUD::GetInstance();
    if (!hud || !GetVisible()) return false;
    for (const auto& child : children_)
        if (child.Get() == hud->GetHoveredControl()) return true;
    return false;
}

// Without a HUD, every control counts as being in the active form.
bool Control::IsInActiveForm() const {
    HUD* hud = HUD::GetInstance();
    if (!hud) return true;
    const Control* top = this;
    while (top->parent_) top = top->parent_;
    return hud->GetActiveControl() == top;
}

// Only direct children that can still take focus count, so a leftover focused_ flag on a hidden
// child does not keep Enter from this control.
bool Control::HasFocusedChild() const {
    for (const auto& child : children_)
        if (child->focused_ && child->CanTakeFocus()) return true;
    return false;
}

// If no radio button among the direct children is checked, the first enabled one is checked. Any
// checked button, enabled or not, ends the search at once.
void Control::EnsureRadioChecked() {
    RadioButton* first = nullptr;
    for (std::size_t i = 0; i < children_.size(); ++i) {
        auto* radio = dynamic_cast<RadioButton*>(children_[i].Get());
        if (!radio) continue;
        if (radio->IsChecked()) return;
        if (!first && radio->GetEnabled()) first = radio;
    }
    if (first) first->SetChecked(true);
}

// depth_ takes the global update counter at this control's update, so controls updated later get
// larger values.
void Control::MarkUpdated() { depth_ = GetUpdateCounter(); }

void Control::ResetDepth() {
    depth_ = 0.0f;
    for (std::size_t i = 0; i < children_.size(); ++i) children_[i]->ResetDepth();
}

void Control::UpdateMouseOver() {
    HUD* hud = HUD::GetInstance();
    mouseOver_ = hud && hud->GetHoveredControl() == this && !HasHoveredChild();
    // The mouse position is sampled on every update, hovered or not, so the hover and move checks
    // compare against the previous frame.
    mousePosition_ = GetMousePosition();
}

// The control's cursor is shown only while it is enabled, under the mouse and not blocked by a
// modal form.
void Control::ApplyCursor() {
    if (!ModalGatePasses() || !GetEnabled() || !mouseOver_) return;
    if (CursorManager* manager = CursorManager::GetInstance()) manager->SetCursor(cursor_);
}

// Hover fires on each update in which the mouse stays still over the control; a moving mouse goes
// to HandleMouseMove instead.
void Control::HandleMouseHover() {
    if (!ModalGatePasses() || !mouseOver_) return;
    if (mousePosition_.x == previousMousePosition_.x && mousePosition_.y == previousMousePosition_.y) OnMouseHover();
}

void Control::HandleMouseMove() {
    if (!ModalGatePasses() || !mouseOver_) return;
    if (mousePosition_.x == previousMousePosition_.x && mousePosition_.y == previousMousePosition_.y) return;
    InputSource& input = GetInput();
    MouseEventArgs args;
    // Button code: 0 when IsPressed(0), else 2 or 1 by IsDown, else 3 when no button is held.
    args.button = input.IsPressed(0) ? 0 : input.IsDown(2) ? 2 : input.IsDown(1) ? 1 : 3;
    args.x = mousePosition_.x;
    args.y = mousePosition_.y;
    OnMouseMove(args);
}

// Needs the mouse over the control and some button down. If a modal form blocks it, that form is
// flashed instead. Button 0 wins over 1, and 1 wins over 2.
void Control::HandleMousePress() {
    InputSource& input = GetInput();
    if (!mouseOver_ || !(input.IsDown(0) || input.IsDown(1) || input.IsDown(2))) return;
    if (!ModalGatePasses()) {
        if (HUD* hud = HUD::GetInstance()) hud->FlashModalForm();
        return;
    }
    pressed_ = true;
    MouseEventArgs args;
    args.button = input.IsDown(0) ? 0 : input.IsDown(1) ? 1 : 2;
    args.x = mousePosition_.x;
    args.y = mousePosition_.y;
    OnMouseDown(args);
}

// A release counts as a click only while the mouse is still inside, and as a double click when a
// first click is pending and its timer lies within [minimum, maximum]. With limits 0 and 0.5,
// releases 0.3 s apart give a click then a double click, while 0.7 s apart give two clicks because
// the timer resets past the maximum. OnMouseUp fires either way.
void Control::HandleMouseRelease() {
    InputSource& input = GetInput();
    if (!ModalGatePasses() || !pressed_ || !(input.IsUp(0) || input.IsUp(1) || input.IsUp(2))) return;
    pressed_ = false;
    if (mouseInside_) {
        if (firstClickPending_ && doubleClickMinimum_ <= timeSinceFirstClick_ &&
            timeSinceFirstClick_ <= doubleClickMaximum_) {
            firstClickPending_ = false;
            OnDoubleClick();
            OnMouseDoubleClick();
        } else {
            firstClickPending_ = true;
            OnClick();
            OnMouseClick();
        }
        timeSinceFirstClick_ = 0.0f;
    }
    MouseEventArgs args;
    args.button = input.IsUp(0) ? 0 : input.IsUp(1) ? 1 : 2;
    args.x = mousePosition_.x;
    args.y = mousePosition_.y;
    OnMouseUp(args);
}

void Control::Update(float dt) {
    // Held for the whole update: a handler may drop the last other reference.
    const Core::SmartPointer<Control> self(this);
    HUD* hud = HUD::GetInstance();
    InputSource& input = GetInput();

    // A pending bring-to-front moves that child to the end of the list, so it updates and draws
    // last. The request is cleared only when the child is found.
    if (bringToFront_) {
        for (auto it = children_.begin(); it != children_.end(); ++it) {
            if (it->Get() != bringToFront_.Get()) continue;
            Core::SmartPointer<Control> child = *it;
            children_.erase(it);
            children_.push_back(child);
            bringToFront_ = nullptr;
            break;
        }
    }
    // The global counter is advanced once per control update, before MarkUpdated reads it.
    SetUpdateCounter(GetUpdateCounter() + 1.0f);
    MarkUpdated();
    ProcessPendingRemovals();
    // Done once, after the removals above: focus goes to the first eligible tab stop, and the
    // radio buttons get a checked member.
    if (firstUpdatePending_) {
        FocusFirstTabStop();
        EnsureRadioChecked();
        firstUpdatePending_ = false;
    }
    UpdateMouseOver();

    // Keys reach the active form only, each press one control: Tab steps the
    // form's focus, Enter clicks its innermost focused control.
    auto takeKey = [hud, &input](int code) { return hud ? hud->TakeKey(code) : input.IsKeyTriggered(code); };
    // Tab is taken only by the active, visible top-level form, which steps through its own tab
    // list.
    if (!parent_ && hud && hud->GetActiveControl() == this && GetVisible() && takeKey(Input::Key::Tab)) FocusNext();
    if (ModalGatePasses() && focused_ && acceptsEnter_ && GetVisible() && GetEnabled() && IsInActiveForm() &&
        !HasFocusedChild() && takeKey(Input::Key::Return))
        OnClick();

    // Enter and leave are raised once per crossing; mouseInside_ records which side was last
    // reported.
    const bool hovered = hud && hud->GetHoveredControl() == this;
    if (hovered && CaptureAllows()) {
        ApplyCursor();
        if (ModalGatePasses() && mouseOver_ && !mouseInside_) {
            mouseInside_ = true;
            OnMouseEnter();
        }
    }
    if (CaptureAllows() && ModalGatePasses() && !mouseOver_ && mouseInside_) {
        mouseInside_ = false;
        OnMouseLeave();
    }
    if (hovered && CaptureAllows()) {
        HandleMouseHover();
        HandleMouseMove();
        HandleMousePress();
    }
    // The double-click window: once the timer passes the maximum, the pending first click is
    // forgotten; otherwise the timer grows by dt while a first click waits.
    if (timeSinceFirstClick_ > doubleClickMaximum_) {
        firstClickPending_ = false;
        timeSinceFirstClick_ = 0.0f;
    } else if (firstClickPending_) {
        timeSinceFirstClick_ += dt;
    }
    // Only the captured control handles releases, so a press that drifts off the control still
    // ends where it began.
    if (hud && hud->GetCapturedControl() == this) HandleMouseRelease();
    // Stored last, so the next update's hover and move checks compare against this frame.
    previousMousePosition_ = mousePosition_;

    OnUpdate(dt);
    // Each child is held by a local counted reference while it updates, so a child removed by a
    // handler stays alive until its call returns. Size is re-read on each pass, so children added
    // during the loop also update.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        const Core::SmartPointer<Control> child = children_[i];
        child->Update(dt);
    }
    // The children's Update calls, each ending in its own Draw, run before this control's Draw.
    Draw(dt);
}

// --- save and load -------------------------------------------------------------

void Control::Save(Core::File& file) {
    // The field order here is the stream format: LoadFields reads the same fields in the same
    // order, so a change to one needs the same change to the other.
    file << position_ << rectangle_ << clientRectangle_ << clippedRectangle_ << clippedClientRectangle_;
    file << static_cast<std::uint32_t>(children_.size());
    for (const auto& child : children_) file.WriteObject(child.Get());
    file << static_cast<std::uint32_t>(pendingRemovals_.size());
    for (const auto& control : pendingRemovals_) file.WriteObject(control.Get());
    // References to children that are gone are written as none.
    file.WriteObject(parent_);
    file.WriteObject(Contains(children_, lastAdded_) ? lastAdded_ : nullptr);
    file.WriteObject(Contains(children_, selectedChild_) ? selectedChild_ : nullptr);
    file << name_;
    file.WriteObject(cursor_.Get());
    file << modulationColor_ << textModulationColor_ << opacity_;
    file << visible_ << enabled_ << tabStop_ << focused_ << firstUpdatePending_;
    file << tabIndex_ << text_ << fontName_ << skinName_ << depth_;
    file << clipMode_ << tabCursor_ << previousTabCursor_;
    file.WriteObject(userData_.Get());
    file << static_cast<std::uint32_t>(tabList_.size());
    for (const auto& member : tabList_) file.WriteObject(member.Get());
    file << width_ << height_ << previousMousePosition_;
    file << mouseInside_ << pressed_ << reservedFlag_ << firstClickPending_;
    file << doubleClickMinimum_ << doubleClickMaximum_ << timeSinceFirstClick_;
    file << acceptsEnter_ << mouseOver_ << mousePosition_;
    file.WriteObject(bringToFront_.Get());
}

// A control read from the stream. One whose own record is still being read
// (an ancestor of the record in hand) cannot be taken: it is not a child,
// and a counted reference to it could free it in the middle of its read.
Control* Control::ReadLoadedControl(Core::File& file) {
    Control* control = Core::ReadObjectAs<Control>(file);
    if (control && control->loadInProgress_) {
        file.SetFailed();
        return nullptr;
    }
    return control;
}

// A control named by a plain (uncounted) field: an ancestor whose record is
// being read, or a control some list already holds. A control that came
// into being with this very reference belongs to nothing: it is freed at
// once and the record refused.
Control* Control::ReadPlainControl(Core::File& file) {
    Control* control = Core::ReadObjectAs<Control>(file);
    if (control && !control->loadInProgress_ && control->GetRefCount() == 0) {
        const Core::SmartPointer<Control> orphan(control);
        file.SetFailed();
        return nullptr;
    }
    return control;
}

// Reads a count through ReadCount, then that many controls. A null entry or a failed read fails
// the whole list, and entries read before the failure stay in it.
bool Control::ReadControls(Core::File& file, ControlList& list) {
    std::uint32_t count = 0;
    if (!Core::ReadCount(file, count, 1)) return false;
    list.clear();
    list.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        Control* control = ReadLoadedControl(file);
        // The control goes into a counted reference before the failure check, so one created by
        // this read is owned by the list rather than lost.
        if (control) list.push_back(Core::SmartPointer<Control>(control));
        if (file.HasFailed()) return false;
        if (!control) {
            file.SetFailed();
            return false;
        }
    }
    return true;
}


// The guard marks this control as being read for the whole load, LoadExtension included, and
// clears the mark on every return path; the Read helpers use the mark to spot ancestors. The
// subclass part is read only if the base part succeeded.
void Control::Load(Core::File& file) {
    struct InProgress {
        bool& flag;
        explicit InProgress(bool& f) : flag(f) { flag = true; }
        ~InProgress() { flag = false; }
    } inProgress(loadInProgress_);
    LoadFields(file);
    if (!file.HasFailed()) LoadExtension(file);
}

void Control::LoadFields(Core::File& file) {
    file >> position_ >> rectangle_ >> clientRectangle_ >> clippedRectangle_ >> clippedClientRectangle_;
    // Children are read first, so each child's record, with its claimed parent, has already been
    // read inside this one before the check below.
    if (!ReadControls(file, children_) || !ReadControls(file, pendingRemovals_)) return;
    // Every child must name this control as its parent (its record was read
    // just now, inside this one), at most once, and have no other parent:
    // anything else is not a tree. A parent pointer is only ever set here,
    // by the control that holds the child, so it never outlives its target.
    for (std::size_t i = 0; i < children_.size(); ++i) {
        Control* child = children_[i].Get();
        bool twice = false;
        for (std::size_t k = 0; k < i; ++k) twice = twice || children_[k].Get() == child;
        if (child == this || child->claimedParent_ != this || child->parent_ || twice) {
            file.SetFailed();
            return;
        }
        child->parent_ = this;
    }
    // The parent goes into claimedParent_, not parent_: it is only a claim, which this control's
    // parent checks when it validates its children.
    claimedParent_ = ReadPlainControl(file);
    lastAdded_ = ReadPlainControl(file);
    selectedChild_ = ReadPlainControl(file);
    file >> name_;
    cursor_ = Core::ReadObjectAs<Cursor>(file);
    file >> modulationColor_ >> textModulationColor_ >> opacity_;
    file >> visible_ >> enabled_ >> tabStop_ >> focused_ >> firstUpdatePending_;
    file >> tabIndex_ >> text_ >> fontName_ >> skinName_ >> depth_;
    file >> clipMode_ >> tabCursor_ >> previousTabCursor_;
    // Any object type is accepted as user data; only a control still being read is refused.
    Core::Object* userData = file.ReadObject();
    if (const auto* control = dynamic_cast<const Control*>(userData); control && control->loadInProgress_) {
        file.SetFailed();
        return;
    }
    userData_ = userData;
    if (!ReadControls(file, tabList_)) return;
    file >> width_ >> height_ >> previousMousePosition_;
    file >> mouseInside_ >> pressed_ >> reservedFlag_ >> firstClickPending_;
    file >> doubleClickMinimum_ >> doubleClickMaximum_ >> timeSinceFirstClick_;
    file >> acceptsEnter_ >> mouseOver_ >> mousePosition_;
    bringToFront_ = ReadPlainControl(file);
    // Every field has been read by this point; what follows only repairs or checks it.
    if (file.HasFailed()) return;

    // Only children may be named as children; pending removals name this
    // control as their parent only while it holds them.
    for (const auto& control : pendingRemovals_)
        if (!control->parent_ && control->claimedParent_ == this && !Contains(children_, control.Get()))
            control->parent_ = this;
    // Plain pointers that do not name a held child are dropped rather than failing the load,
    // matching Save, which writes such references as none.
    if (!Contains(children_, lastAdded_)) lastAdded_ = nullptr;
    if (!Contains(children_, selectedChild_)) selectedChild_ = nullptr;
    if (!Contains(children_, bringToFront_.Get())) bringToFront_ = nullptr;
    // A tab member must also be a child; unlike the plain pointers, a stray entry here fails the
    // load.
    for (const auto& member : tabList_)
        if (!Contains(children_, member.Get())) {
            file.SetFailed();
            return;
        }
    // Cursors past the end, and cursors below -1, both become -1, so each cursor ends within
    // -1..size-1.
    NormaliseTabCursors();
    if (tabCursor_ < -1) tabCursor_ = -1;
    if (previousTabCursor_ < -1) previousTabCursor_ = -1;
    // A save without a cursor gets the same default arrow that the constructor makes.
    if (!cursor_) {
        cursor_ = ENGINE_NEW Cursor(GetCursorPath("Arrow.png").View());
        cursor_->SetHotSpot({0.0f, 32.0f});
    }
    // Names that are not plain names of the fonts or skins folder are
    // dropped; an empty font name looks nothing up.
    if (!IsUsableName(fontName_.View())) fontName_.clear();
    if (!IsUsableName(skinName_.View())) skinName_.clear();
    // The font object is not read from the stream; it is looked up again by name.
    font_ = fontName_.empty() ? nullptr : LookUpFont(fontName_.View());
}

}  // namespace GUI
