/*
 * Implements the mouse-cursor picture and the object that draws it each frame. A Cursor loads its
 * texture with mipmaps from a path, keeps a hot spot and a render record, and draws a 32 x 32 quad
 * at the largest depth. GetInstance returns the manager held in a file-scope pointer. Constructing
 * a manager in code sets that pointer, MakeCurrent reassigns it, and destruction clears it only
 * when it still names that manager. The manager's Update draws its cursor, when set, at the
 * current mouse position.
 */
#include "Gui_Cursor.h"

#include "Core_File.h"
#include "Gui_Graphics.h"
#include "Gui_Rectangle.h"
#include "Renderer_TextureCache.h"

#include <cfloat>

CORE_IMPLEMENT_CLASS_NO_CLONE(GUI::Cursor, "GUI::Cursor")

CORE_IMPLEMENT_CLASS_NAME(GUI::CursorManager, "GUI::CursorManager")
// Created by name (from a stream): not published.
Core::Object* GUI::CursorManager::Create() { return ENGINE_NEW CursorManager(Unpublished{}); }
CORE_REGISTER_CLASS(GUI::CursorManager, "GUI::CursorManager")

namespace GUI {

namespace {
// Null until a manager is constructed in code or adopted with MakeCurrent.
CursorManager* g_cursorManager = nullptr;
}

Cursor::Cursor(std::string_view path) : pictureName_(path) {
    if (!path.empty()) texture_ = Renderer::GetTexture(path, true);
    record_ = ENGINE_NEW Engine::TextRenderContext();
}

void Cursor::Draw(const Math::Point2D& mouse, float) {
    Graphics* graphics = Graphics::GetInstance();
    if (!graphics || !record_) return;
    graphics->Reset();
    graphics->SetDepth(FLT_MAX);
    // Offsetting by the hot spot puts that point of the picture on the mouse: with the mouse at
    // (100, 200) and a hot spot of (4, 28), the quad starts at (96, 172).
    const TRectangle quad(mouse.x - hotSpot_.x, mouse.y - hotSpot_.y, 32.0f, 32.0f);
    graphics->DrawQuad(*record_, quad, texture_);
    graphics->SubmitImage(record_);
}

void Cursor::Save(Core::File& file) {
    file << hotSpot_ << MakeStoredResourcePath(pictureName_.View());
}

void Cursor::Load(Core::File& file) {
    Math::Point2D hotSpot;
    Core::String stored;
    file >> hotSpot >> stored;
    // After a failed read nothing is changed, so the cursor keeps its previous hot spot and
    // picture.
    if (file.HasFailed()) return;
    hotSpot_ = hotSpot;
    // A name that would leave the resource folder shows no picture.
    Core::String full;
    if (ResolveStoredResourcePath(stored.View(), full)) {
        pictureName_ = full;
        texture_ = Renderer::GetTexture(full.View(), true);
    } else {
        pictureName_.clear();
        texture_ = nullptr;
    }
    record_ = ENGINE_NEW Engine::TextRenderContext();
}

CursorManager::CursorManager() { g_cursorManager = this; }

CursorManager::~CursorManager() {
    // A manager that is not the published one leaves the published pointer alone when it dies.
    if (g_cursorManager == this) g_cursorManager = nullptr;
}

CursorManager* CursorManager::GetInstance() { return g_cursorManager; }

void CursorManager::MakeCurrent() { g_cursorManager = this; }

void CursorManager::Update(float dt) {
    if (cursor_) cursor_->Draw(GetMousePosition(), dt);
}

void CursorManager::Save(Core::File& file) { file.WriteObject(cursor_.Get()); }

void CursorManager::Load(Core::File& file) {
    // Held at once, so that a cursor whose record failed part way is freed.
    Core::SmartPointer<Cursor> cursor(file.ReadObjectAs<Cursor>());
    // On failure the current cursor stays in place.
    if (file.HasFailed()) return;
    cursor_ = cursor;
}

}  // namespace GUI
