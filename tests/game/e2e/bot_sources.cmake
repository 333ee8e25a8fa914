# The level bots' runner and plans, shared by cogsley_bot (tests/game) and
# bench_GameFrames (benchmarks/game.cmake).
set(cogsley_bot_folder ${CMAKE_CURRENT_LIST_DIR})
set(cogsley_bot_sources
    ${cogsley_bot_folder}/Bot.cpp ${cogsley_bot_folder}/Plans.cpp ${cogsley_bot_folder}/LaterPlans.cpp
    ${cogsley_bot_folder}/PlanSteps.cpp ${cogsley_bot_folder}/OptionsMenuPlan.cpp
    ${cogsley_bot_folder}/IntroPlan.cpp
    ${cogsley_bot_folder}/TitleFadesPlan.cpp
    ${cogsley_bot_folder}/FadeFlowPlan.cpp
    ${cogsley_bot_folder}/EscapeLeavingPlan.cpp
    ${cogsley_bot_folder}/LevelSelectPlan.cpp
    ${cogsley_bot_folder}/KeySequencesPlan.cpp)
