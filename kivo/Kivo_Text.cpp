/*
 * Implements Kivo::Text around one owned Engine::Text, which is hung under the object's scene node
 * and carries the string, font, colour and HUD flag. Fonts are looked up through FetchFont by
 * path. Save stores only the font's name, and Load turns it back into a path with GetFontPath.
 * Every loading method reads its fields first and changes the engine text only when the file has
 * not failed.
 */
#include "Kivo_Text.h"

#include "Core_File.h"
#include "Engine_FontCache.h"
#include "Engine_RenderingApplication.h"
#include "Kivo_Game.h"
#include "Kivo_Records.h"

namespace Kivo {

CORE_IMPLEMENT_CLASS(Kivo::Text, "Kivo::Text")

namespace {

Core::SmartPointer<Engine::BitmapFont> FetchFont(const Core::String& path) {
    Engine::FontCache* cache = Engine::GetCurrentFontCache();
    // Null for an empty path or with no current font cache, so a text built without a rendering
    // application simply has no font.
    if (path.empty() || !cache) return nullptr;
    return cache->GetFont(path.View());
}

}  // namespace

Text::Text(const Core::String& text, const Core::String& fontPath) : text_(ENGINE_NEW Engine::Text(text.View(), false)) {
    text_->SetFont(FetchFont(fontPath));
    GetSceneNode()->AddChild(text_);
}

// The copy's cloned engine text must be attached under this object's own scene node, as in the
// other constructor, or it would not be drawn with it.
Text::Text(const Text& other) : GameObject(other), text_(static_cast<Engine::Text*>(other.text_->Clone())) {
    GetSceneNode()->AddChild(text_);
}

void Text::SetFont(const Core::String& path) { text_->SetFont(FetchFont(path)); }

Core::String Text::GetFontName() const {
    const auto& font = text_->GetFont();
    // GetFileName of a path such as <exe>\Resources\Fonts\N\N gives N, the name Save writes and
    // Load hands back to GetFontPath.
    return font ? Core::GetFileName(font->GetPath().View()) : Core::String();
}

Core::String Text::GetFontPath(const Core::String& name) {
    return Game::GetDirectory() + "\\Resources\\Fonts\\" + name + "\\" + name;
}

void Text::ApplyModulationColor(float) {
    text_->SetColor(GetModulationColor());
    text_->SetOpacity(GetOpacity());
}

void Text::Save(Core::File& file) {
    GameObject::Save(file);
    file << text_->GetText();
    file << GetFontName();
    file << IsHUDObject();
}

void Text::Load(Core::File& file) {
    GameObject::Load(file);
    Core::String text, fontName;
    bool hud = false;
    file >> text >> fontName;
    Records::ReadFlag(file, hud);
    // A font name that is not a plain name marks the file failed, so the return below leaves text,
    // font and HUD flag as they were.
    if (!file.HasFailed() && !fontName.empty() && !Records::IsPlainName(fontName)) file.SetFailed();
    if (file.HasFailed()) return;
    text_->SetText(text.View());
    text_->SetFont(fontName.empty() ? nullptr : FetchFont(GetFontPath(fontName)));
    SetVisible(GetVisible());
    SetHUDObject(hud);
}

void Text::NetworkSave(Core::File& file) {
    GameObject::NetworkSave(file);
    file << text_->GetText();
}

void Text::NetworkLoad(Core::File& file) {
    GameObject::NetworkLoad(file);
    Core::String text;
    file >> text;
    // The text is kept unchanged when the read failed.
    if (!file.HasFailed()) text_->SetText(text.View());
}

void Text::NetworkSyncSend(Core::File& file) {
    GameObject::NetworkSyncSend(file);
    file << text_->GetText() << IsHUDObject();
}

void Text::NetworkSyncReceive(Core::File& file) {
    GameObject::NetworkSyncReceive(file);
    Core::String text;
    bool hud = false;
    file >> text;
    Records::ReadFlag(file, hud);
    // On a failed read neither the text nor the HUD flag changes.
    if (file.HasFailed()) return;
    text_->SetText(text.View());
    SetHUDObject(hud);
}

}  // namespace Kivo
