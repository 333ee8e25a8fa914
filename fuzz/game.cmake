# The game's save record (MyGame and the game classes) through a running game.
engine_fuzzer(game_save DEPS game)
if(TARGET fuzz_game_save)
  target_include_directories(fuzz_game_save PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
  target_sources(fuzz_game_save PRIVATE ${CMAKE_SOURCE_DIR}/tests/support/EmptyGameLevels.cpp)
endif()
