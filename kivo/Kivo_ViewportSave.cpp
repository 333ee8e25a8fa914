// Kivo::Viewport: the save record.

#include "Kivo_Viewport.h"

#include "Core_File.h"
#include "Kivo_Game.h"
#include "Kivo_Level.h"
#include "Kivo_Records.h"

#include <algorithm>

namespace Kivo {

using Records::IsPlainName;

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
    if (!file.HasFailed() && !fileName.empty() && (!IsPlainName(levelName) || !IsPlainName(fileName)))
        file.SetFailed();
    if (file.HasFailed()) return;

    name_ = name;
    camera_ = camera;
    Set(x, y, width, height);
    SetClearColor(clearColor);
    if (fileName.empty()) {
        background_ = Core::String();
        viewport_->SetBackgroundTexture(nullptr);
    } else {
        SetBackground(Game::GetDirectory() + "\\Resources\\Viewports Backgrounds\\" + levelName + "\\" + fileName);
    }
}

}  // namespace Kivo
