#pragma once
// Fixtures of the GUI tests: a resource tree made by skingen in a temporary
// folder (with a flat-coloured test skin "Quads"), a window with the real
// renderer and a render queue, the GUI drawing object, and readers of what
// the queue holds.

#include "Core_SmartPointer.h"
#include "Engine_RenderQueue.h"
#include "Engine_ScreenObject.h"
#include "GLTestSupport.h"
#include "Gui_Graphics.h"
#include "TestFiles.h"
#include "BuildPaths.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace GuiTest {

// Runs skingen; true on exit status 0.
inline bool RunSkinGen(const std::string& resources, const std::string& extra = "") {
    const std::string command = std::string("'") + ENGINE_SKINGEN_PATH + "' --output-dir '" + resources + "' " + extra;
    return std::system(command.c_str()) == 0;
}

// <temp>/Resources from skingen (with the test skin "Quads") plus the
// default font the build made, and that temp folder as the executable's
// directory.
class ResourceTree {
public:
    ResourceTree() : folder_("gui"), resources_(folder_ / "Resources") {
        ok_ = RunSkinGen(resources_, "--test-skin Quads");
        std::error_code ec;
        std::filesystem::create_directories(resources_ + "/Fonts", ec);
        std::filesystem::copy(std::string(ENGINE_GENERATED_RESOURCES) + "/Fonts/DefaultFont",
                              resources_ + "/Fonts/DefaultFont", std::filesystem::copy_options::recursive, ec);
        ok_ = ok_ && !ec;
        exe_ = std::make_unique<TestSupport::ExecutableDirectory>(folder_.Str());
    }
    bool Ok() const { return ok_; }
    const std::string& Resources() const { return resources_; }
    std::string Root() const { return folder_.Str(); }

private:
    TestSupport::TempFolder folder_;
    std::string resources_;
    std::unique_ptr<TestSupport::ExecutableDirectory> exe_;
    bool ok_ = false;
};

// A window of the given size with the renderer, a render queue drawing
// through it, and the GUI drawing object.
class Screen {
public:
    Screen(int width = 320, int height = 240) : gl_(width, height) {
        queue_ = std::make_unique<Engine::RenderQueue>();
        queue_->SetRenderer(&gl_.Renderer());
        graphics_ = std::make_unique<GUI::Graphics>();
    }
    ~Screen() {
        graphics_.reset();
        queue_.reset();
    }
    Renderer::OGLRenderer& Renderer() { return gl_.Renderer(); }
    Engine::RenderQueue& Queue() { return *queue_; }
    GUI::Graphics& Graphics() { return *graphics_; }

private:
    RendererTest::GLWindow gl_;
    std::unique_ptr<Engine::RenderQueue> queue_;
    std::unique_ptr<GUI::Graphics> graphics_;
};

}  // namespace GuiTest
