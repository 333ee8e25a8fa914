// Kivo::Camera without a Game: the active-camera rules, the keyboard flight
// with a test keyboard, and the save record.

#include "Kivo_Camera.h"

#include "../support/FakeInputBackend.h"
#include "Core_ClassRegistry.h"
#include "Core_MemoryFile.h"
#include "Core_SmartPointer.h"
#include "Input_Keyboard.h"
#include "Input_Keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <limits>

namespace {

using Core::SmartPointer;
using Kivo::Camera;

TEST(CameraTest, TheFirstCameraIsActiveUntilItLeaves) {
    ASSERT_EQ(Camera::GetActiveCamera(), nullptr);
    SmartPointer<Camera> first(ENGINE_NEW Camera());
    SmartPointer<Camera> second(ENGINE_NEW Camera(60.0f));
    EXPECT_TRUE(first->IsActiveListener());
    EXPECT_FALSE(second->IsActiveListener());
    SmartPointer<Camera> copy(static_cast<Camera*>(first->Clone()));
    EXPECT_EQ(Camera::GetActiveCamera(), first.Get());  // a copy never takes over

    second->Detach();  // not the active one: no effect on it
    EXPECT_EQ(Camera::GetActiveCamera(), first.Get());
    first->Detach();
    EXPECT_EQ(Camera::GetActiveCamera(), nullptr);
    EXPECT_FALSE(first->MakeActiveListener());  // a detached camera stays out
    EXPECT_EQ(Camera::GetActiveCamera(), nullptr);

    SmartPointer<Camera> third(ENGINE_NEW Camera());
    EXPECT_TRUE(third->IsActiveListener());  // none was active
    EXPECT_TRUE(copy->MakeActiveListener());
    EXPECT_TRUE(copy->IsActiveListener());
    copy = nullptr;  // destroyed while active
    EXPECT_EQ(Camera::GetActiveCamera(), nullptr);

    // The Game's save keeps which camera was active.
    third->MakeActiveListener();
    Core::MemoryFile out;
    Camera::SaveActiveCamera(&out);
    SmartPointer<Camera> other(ENGINE_NEW Camera());
    other->MakeActiveListener();
    {
        Core::MemoryFile in(out.GetBuffer().bytes);
        Camera::LoadActiveCamera(&in);
        ASSERT_FALSE(in.HasFailed());
        SmartPointer<Camera> read(Camera::GetActiveCamera());
        ASSERT_NE(read, nullptr);
        EXPECT_NE(read.Get(), third.Get());  // a camera of its own file
        read = nullptr;
    }
    // The file let go of the camera it made: the slot is empty, not dangling.
    EXPECT_EQ(Camera::GetActiveCamera(), nullptr);
}

TEST(CameraTest, KeyboardFlight) {
    FakeInputBackend fake;
    SmartPointer<Input::Keyboard> keyboard = Input::CreateKeyboard();
    keyboard->CancelResetWait();
    SmartPointer<Camera> camera(ENGINE_NEW Camera());
    auto step = [&](std::initializer_list<int> codes) {
        std::memset(fake.held, 0, sizeof(fake.held));
        for (int code : codes) fake.held[Input::GetVirtualKey(code)] = 1;
        keyboard->Update();
        camera->UpdateFromKeyboard(keyboard.Get());
    };
    const int kUp = 33, kR = 70, kW = 75, kS = 71, kRight = 34;
    step({kR});
    const Math::Quaternion start = Camera::GetFlightOrientation();

    for (int i = 0; i < 10; ++i) step({kUp});
    EXPECT_NEAR(Camera::GetFlightPosition().x, 0.0f, 1e-5f);
    EXPECT_NEAR(Camera::GetFlightPosition().y, 0.0f, 1e-5f);
    EXPECT_NEAR(Camera::GetFlightPosition().z, -40.0f, 1e-4f);
    const Math::Matrix4 placed = camera->GetSceneNode()->GetLocalMatrix();
    EXPECT_NEAR(placed.At(2, 3), -40.0f, 1e-4f);

    step({kW});
    step({kS});
    const Math::Quaternion back = Camera::GetFlightOrientation();
    EXPECT_NEAR(back.w, start.w, 1e-5f);
    EXPECT_NEAR(back.x, start.x, 1e-5f);
    EXPECT_NEAR(back.y, start.y, 1e-5f);
    EXPECT_NEAR(back.z, start.z, 1e-5f);

    // A turn shows in the node only at the next step; then R resets.
    step({kRight});
    step({});
    EXPECT_GT(std::fabs(camera->GetSceneNode()->GetLocalMatrix().At(0, 2)), 0.01f);
    step({kR});
    EXPECT_EQ(Camera::GetFlightPosition(), Math::Vector3D(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(Camera::GetFlightOrientation(), start);
    step({});
    EXPECT_NEAR(camera->GetSceneNode()->GetLocalMatrix().At(0, 2), 0.0f, 1e-6f);

    // Without a keyboard (and without a Game) nothing moves.
    camera->UpdateFromKeyboard();
    EXPECT_EQ(Camera::GetFlightPosition(), Math::Vector3D(0.0f, 0.0f, 0.0f));
}

TEST(CameraTest, SaveAndLoadKeepTheDetachedFlagAndFieldOfView) {
    SmartPointer<Camera> source(ENGINE_NEW Camera());
    source->SetFOV(70.0f);
#ifdef NDEBUG  // debug builds assert on them
    source->SetFOV(std::numeric_limits<float>::quiet_NaN());  // refused
    source->SetFOV(180.0f);                                   // refused
    EXPECT_EQ(source->GetFOV(), 70.0f);
#endif
    for (bool detached : {false, true}) {
        SCOPED_TRACE(detached);
        if (detached) source->Detach();
        Core::MemoryFile out;
        source->Save(out);
        const std::vector<unsigned char> bytes = out.GetBuffer().bytes;
        SmartPointer<Camera> loaded(static_cast<Camera*>(Core::CreateObject("Kivo::Camera")));
        Core::MemoryFile in(bytes);
        loaded->Load(in);
        ASSERT_FALSE(in.HasFailed());
        EXPECT_EQ(loaded->GetFOV(), 70.0f);
        EXPECT_EQ(loaded->GetEngineCamera()->GetFOV(), 70.0f);
        EXPECT_EQ(loaded->IsCameraDetached(), detached);

        // A field of view the camera would refuse, or a bad flag, fails the
        // record and keeps the camera's own fields.
        for (float bad : {0.0f, -10.0f, 200.0f, std::numeric_limits<float>::infinity()}) {
            std::vector<unsigned char> damaged = bytes;
            std::memcpy(&damaged[damaged.size() - 4], &bad, 4);
            Core::MemoryFile badIn(damaged);
            SmartPointer<Camera> target(ENGINE_NEW Camera(50.0f));
            target->Load(badIn);
            EXPECT_TRUE(badIn.HasFailed());
            EXPECT_EQ(target->GetFOV(), 50.0f);
            EXPECT_EQ(target->GetEngineCamera()->GetFOV(), 50.0f);
        }
        std::vector<unsigned char> badFlag = bytes;
        badFlag[badFlag.size() - 5] = 2;
        Core::MemoryFile flagIn(badFlag);
        SmartPointer<Camera> target(ENGINE_NEW Camera(50.0f));
        target->Load(flagIn);
        EXPECT_TRUE(flagIn.HasFailed());
        EXPECT_FALSE(target->IsCameraDetached());
    }
}

}  // namespace
