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
