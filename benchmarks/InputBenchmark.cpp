// One frame's input update against a back-end that reports what the test
// asks: a quiet frame, and a frame with taps reported between updates.

#include "FakeInputBackend.h"
#include "Input_Keyboard.h"
#include "Input_Mouse.h"

#include <benchmark/benchmark.h>

namespace {

void BM_KeyboardUpdate(benchmark::State& state) {
    const bool taps = state.range(0) != 0;
    FakeInputBackend fake;
    fake.held[65] = 1;  // one key held throughout
    Input::KeyboardImp keyboard(Input::InputMode::Local);
    keyboard.CancelResetWait();
    for (auto _ : state) {
        if (taps) fake.keyTransitions = {{9, true}, {9, false}, {13, true}, {13, false}};
        keyboard.Update();
        benchmark::DoNotOptimize(keyboard.IsTriggered(Input::Key::Tab));
    }
}
BENCHMARK(BM_KeyboardUpdate)->Arg(0)->Arg(1);

void BM_MouseUpdate(benchmark::State& state) {
    const bool taps = state.range(0) != 0;
    FakeInputBackend fake;
    Input::MouseImp mouse(Input::InputMode::Local);
    int window = 0;
    mouse.SetWindowHandle(&window);
    fake.cursorX = 300;
    fake.cursorY = 300;
    for (int i = 0; i < 3; ++i) mouse.Update();
    for (auto _ : state) {
        if (taps) fake.buttonTransitions = {{0, true}, {0, false}};
        mouse.Update();
        benchmark::DoNotOptimize(mouse.IsDown(0));
    }
}
BENCHMARK(BM_MouseUpdate)->Arg(0)->Arg(1);

}  // namespace
