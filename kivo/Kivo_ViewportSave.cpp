// Kivo::Viewport: the save record.

#include "Kivo_Viewport.h"

#include "Core_File.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Gui_Graphics.h"
#include "Kivo_Records.h"

#include <algorithm>

namespace Kivo {

namespace {

// Names that keep a background inside its level's folder.
bool IsBackgroundFile(const Core::String& levelName, const Core::String& fileName) {
    // An empty file name passes whatever the level name is, because it only clears the background
    // and builds no path.
    if (fileName.empty()) return true;
    // The level name must pass the record's plain-name rule and must hold neither a NUL nor ':' (a
    // drive). The file name goes through the GUI's plain-name check.
    return Records::IsPlainName(levelName) && levelName.find('\0') == Core::String::npos &&
           levelName.find(':') == Core::String::npos && GUI::IsPlainName(fileName.View());
}

}  // namespace

// Writes the fields in the order Load reads them. The level name is empty when there is no game or
// no current level, and only the file part of the background path is kept.
void Viewport::Save(Core::File& file) {
    file << name_;
    file << camera_;
    file << GetX() << GetY() << GetWidth() << GetHeight();
    Records::WriteColor(file, GetClearColor());
    const Game* game = Game::GetGame();
    const Level* level = game ? game->GetCurrentLevel() : nullptr;
    file << (level ? level->GetName() : Core::String());
    file << Core::GetFileName(background_.View());
}

void Viewport::Load(Core::File& file) {
    Core::String name;
    file >> name;
    Camera* camera = nullptr;
    file >> camera;
    std::int32_t x = 0, y = 0, width = 0, height = 0;
    file >> x >> y >> width >> height;
    Math::Color clearColor;
    Records::ReadColor(file, clearColor);
    Core::String levelName, fileName;
    file >> levelName >> fileName;
    // A name that would leave the folder marks the record failed, so the return below leaves every
    // field untouched.
    if (!file.HasFailed() && !IsBackgroundFile(levelName, fileName)) file.SetFailed();
    if (file.HasFailed()) return;

    name_ = name;
    camera_ = camera;
    Set(x, y, width, height);
    SetClearColor(clearColor);
    // Rebuilds the full path from the saved level name rather than the current level's.
    SetBackgroundFile(levelName, fileName);
}

bool Viewport::SetBackgroundFile(const Core::String& levelName, const Core::String& fileName) {
    if (!IsBackgroundFile(levelName, fileName)) return false;
    if (fileName.empty()) {
        background_ = Core::String();
        viewport_->SetBackgroundTexture(nullptr);
    } else {
        SetBackground(Game::GetDirectory() + "\\Resources\\Viewports Backgrounds\\" + levelName + "\\" + fileName);
    }
    return true;
}

}  // namespace Kivo
