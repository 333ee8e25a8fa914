#pragma once
// The steps of the game's fades. A fade's update adds its step to (or takes
// it off) an opacity once an update, that is once a frame, whatever the
// frame rate: a fade over the whole range lasts 1 / step frames (100 for a
// level's). The fades take their steps from here, and the random-key test
// holds each fade it watches to its step (tests/game/e2e/RandomKeys.cpp).
namespace FadeStep {

// A level's fade to black at its door and the story room's, the rooms'
// fades in, the restart's fade back in, the ending's black and its last
// line, the option menu's fade to black before the title.
inline constexpr float kLevel = 0.01f;
// The option menu's panel and lines, in and out, and the restart's fade to
// black.
inline constexpr float kMenu = 0.05f;
// The option menu's grey overlay fading in.
inline constexpr float kOverlay = 0.06f;
// The option menu's question fading in.
inline constexpr float kQuestion = 0.1f;
// The intro's logos, in and out, and its black.
inline constexpr float kIntro = 0.01f;
// The title's skip of the cut-scene: its fade to black.
inline constexpr float kSkip = 0.05f;

}  // namespace FadeStep
