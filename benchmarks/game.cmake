engine_benchmark(CollisionActorsBenchmark DEPS game)
# LevelBuildBenchmark: MyLevelFactory::CreateLevel of every level inside a
# level switch (pictures loaded again each time), and of the test fixtures'
# level 2; it opens the game's window: run it under xvfb-run.
engine_benchmark(LevelBuildBenchmark DEPS game)
content_tables(${CMAKE_SOURCE_DIR}/tests/game/data/content
               ${CMAKE_CURRENT_BINARY_DIR}/LevelBuildFixtureTables.cpp ContentFixtureTables)
target_sources(bench_LevelBuildBenchmark PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/LevelBuildFixtureTables.cpp)
target_include_directories(bench_LevelBuildBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/benchmarks)
if(TARGET game_resources)
  add_dependencies(bench_LevelBuildBenchmark game_resources)
endif()

# bench_GameFrames: a program (not a Google Benchmark) at the build root,
# beside Resources/: the intro's frame step with the limiter on, then the
# frame cost of each of the eleven levels under the test mode, played by the
# level bots' full plan (their sources from tests/game/e2e). Run it under
# xvfb-run -a -s "-screen 0 1280x1024x24".
if(TARGET game_resources)
  include(${CMAKE_SOURCE_DIR}/tests/game/e2e/bot_sources.cmake)
  add_executable(bench_GameFrames ${CMAKE_CURRENT_SOURCE_DIR}/GameFramesBenchmark.cpp ${cogsley_bot_sources})
  target_include_directories(bench_GameFrames PRIVATE ${cogsley_bot_folder} ${CMAKE_SOURCE_DIR}/tests/support)
  engine_link(bench_GameFrames game)
  engine_add_entry_point(bench_GameFrames)
  set_target_properties(bench_GameFrames PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR})
  add_dependencies(bench_GameFrames game_resources game_layer_collisions)
endif()
