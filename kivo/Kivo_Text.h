#pragma once
// Kivo::Text: the game object that shows a string in a bitmap font (chapter
// titles, credits). It owns one Engine::Text under its scene node; the font
// comes from the rendering application's font cache, so every text of a
// font shares the one font object. With its HUD flag the text is drawn in
// window coordinates.
//
// Fonts live in folders: the font named N is <exe>\Resources\Fonts\N\N
// (".png" atlas and ".fbf" metrics); a text is given that path without
// extension and saves only N. An empty font path means no font (the text
// draws nothing until it gets one).
//
// The object's modulation colour and opacity reach the engine text at the
// end of each Update, not when they are set.
//
// Save record, after the game object's: the text (string), the font name N
// (string), the HUD flag (byte). A font name that would leave its folder (a
// separator, "." or "..") fails the record.

#include "Core_SmartPointer.h"
#include "Core_String.h"
#include "Engine_Text.h"
#include "Kivo_GameObject.h"

namespace Kivo {

class Text : public GameObject {
    CORE_DECLARE_CLASS(Text)
public:
    Text() : Text(Core::String(), Core::String()) {}
    // The font is fetched through the current font cache (none without a
    // rendering application).
    Text(const Core::String& text, const Core::String& fontPath);
    // The engine text is cloned: string, font and colour with it.
    Text(const Text& other);

    void Save(Core::File& file) override;
    // Reads the whole record before it changes the text's own fields.
    void Load(Core::File& file) override;
    // The creation record adds the text (not the font); the sync record the
    // text and the HUD flag.
    void NetworkSave(Core::File& file) override;
    void NetworkLoad(Core::File& file) override;
    void NetworkSyncSend(Core::File& file) override;
    void NetworkSyncReceive(Core::File& file) override;
    // The object's colour and opacity onto the engine text.
    void ApplyModulationColor(float dt) override;

    void SetText(const Core::String& text) { text_->SetText(text.View()); }
    const Core::String& GetText() const { return text_->GetText(); }
    // Fetches the font of `path` from the font cache; empty: no font.
    void SetFont(const Core::String& path);
    // The font's folder and file name N; empty without a font.
    Core::String GetFontName() const;
    void SetHUDObject(bool hud) { text_->SetScreenSpace(hud); }
    bool IsHUDObject() const { return text_->GetScreenSpace(); }

    // The path a font name N stands for: <exe>\Resources\Fonts\N\N.
    static Core::String GetFontPath(const Core::String& name);

    const Core::SmartPointer<Engine::Text>& GetEngineText() const { return text_; }

private:
    Core::SmartPointer<Engine::Text> text_;
};

}  // namespace Kivo
