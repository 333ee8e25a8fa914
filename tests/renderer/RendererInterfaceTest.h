#pragma once
// The interface cases every renderer must pass, run once per renderer
// factory. A renderer implementation adds its own instantiation in its own
// test file:
//
//   INSTANTIATE_TEST_SUITE_P(OpenGL, RendererInterfaceTest,
//                            ::testing::Values(RendererTest::RendererFactory{"OpenGL", &MakeOpenGLRenderer}),
//                            RendererTest::FactoryName);
//
// A factory returns a new renderer that is already the single renderer
// (Renderer::GetRenderer returns it while it is held), with display
// settings whose width times 3 is not a multiple of 4, so that unpadded
// pixel rows are checked.

#include "Core_SmartPointer.h"
#include "Renderer_IRenderer.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

namespace RendererTest {

struct RendererFactory {
    std::string name;
    std::function<Core::SmartPointer<Renderer::IRenderer>()> create;
};

inline void PrintTo(const RendererFactory& factory, std::ostream* out) { *out << factory.name; }

inline std::string FactoryName(const ::testing::TestParamInfo<RendererFactory>& info) { return info.param.name; }

class RendererInterfaceTest : public ::testing::TestWithParam<RendererFactory> {
protected:
    void SetUp() override {
        renderer_ = GetParam().create();
        ASSERT_TRUE(renderer_);
    }
    void TearDown() override { renderer_.Reset(); }

    Core::SmartPointer<Renderer::IRenderer> renderer_;
};

}  // namespace RendererTest
