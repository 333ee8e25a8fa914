#pragma once
// GUI::Cursor: a mouse-cursor picture with its hot spot, drawn 32 x 32 over
// every other screen record (depth: the largest float) with the hot spot on
// the mouse position. GUI::CursorManager: the one object that knows which
// cursor to show and draws it once a frame.
//
// The cursor manager constructed in code publishes itself (GetInstance) and
// unpublishes itself when destroyed. One the class registry creates (a
// stream) stays unpublished unless it is adopted with MakeCurrent, so a save
// cannot replace the live one behind the HUD's back.
//
// Saves keep the picture's path relative to the resource folder; an
// absolute path of an older save is re-based on the current one.

#include "Core_ClassRegistry.h"
#include "Core_Object.h"
#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_ScreenObject.h"
#include "Math_Point2D.h"
#include "Renderer_ITexture.h"

#include <string_view>

namespace GUI {

class Cursor : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(Cursor)
public:
    // The picture at `path` (an engine path, normally GetCursorPath of a
    // file name), with mipmaps; an empty path loads nothing.
    explicit Cursor(std::string_view path = {});

    void SetHotSpot(const Math::Point2D& hotSpot) { hotSpot_ = hotSpot; }
    const Math::Point2D& GetHotSpot() const { return hotSpot_; }
    const Core::String& GetPictureName() const { return pictureName_; }
    const Core::SmartPointer<Renderer::ITexture>& GetTexture() const { return texture_; }
    const Core::SmartPointer<Engine::TextRenderContext>& GetRecord() const { return record_; }

    // Fills and queues the 32 x 32 quad at `mouse` minus the hot spot, cut
    // at the window's edge. `dt` is not used.
    void Draw(const Math::Point2D& mouse, float dt);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    Math::Point2D hotSpot_;
    Core::String pictureName_;
    Core::SmartPointer<Renderer::ITexture> texture_;
    Core::SmartPointer<Engine::TextRenderContext> record_;
};

class CursorManager : public Core::Object {
    CORE_DECLARE_CLASS_NO_CLONE(CursorManager)
public:
    // No cursor; publishes itself.
    CursorManager();
    // Unpublishes itself when published.
    ~CursorManager() override;

    // The published cursor manager, or none.
    static CursorManager* GetInstance();
    // Publishes this one.
    void MakeCurrent();

    // None is allowed: then nothing is drawn.
    void SetCursor(const Core::SmartPointer<Cursor>& cursor) { cursor_ = cursor; }
    const Core::SmartPointer<Cursor>& GetCursor() const { return cursor_; }

    // Draws the cursor, when set, at the mouse position.
    void Update(float dt);

    void Save(Core::File& file) override;
    void Load(Core::File& file) override;

private:
    struct Unpublished {};
    explicit CursorManager(Unpublished) {}

    Core::SmartPointer<Cursor> cursor_;
};

}  // namespace GUI
