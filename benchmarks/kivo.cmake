# The framework's per-frame passes over a level of many objects, and a whole
# game step with the real engines. The game step opens the game's window: run
# it under xvfb-run. It sets ALSOFT_CONF itself to OpenAL Soft's null backend
# when the environment names no configuration. KivoFrameBenchmark (a level of
# 700 objects built by a factory; Game::Step over 500 objects with mean, p99
# and allocations per frame) builds a Game as well: run it under xvfb-run.
# KivoContactsBenchmark (200 sprite boxes with bodies resting on a floor:
# collision, physics and the contact builder, without drawing) builds a Game:
# run it under xvfb-run.
engine_benchmark(LevelFrameBenchmark DEPS kivo)
engine_benchmark(StateMachineBenchmark DEPS kivo)
engine_benchmark(KivoFrameBenchmark DEPS kivo)
# ParticleSystemBenchmark: 20 particle systems of 500 particles for 2,000
# frames after warm-up, with mean and p99 frame time and allocations per
# frame; no Game, no window.
engine_benchmark(ParticleSystemBenchmark DEPS kivo)
engine_benchmark(KivoContactsBenchmark DEPS kivo)
target_include_directories(bench_KivoContactsBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
# KivoSoundBenchmark (a level with a jukebox and 50 sound objects, the
# level's update over 1,000 frames with its time and allocations) builds a
# Game as well and pins the null backend itself: run it under xvfb-run.
engine_benchmark(KivoSoundBenchmark DEPS kivo)
target_include_directories(bench_KivoSoundBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
# KivNetUpdateBenchmark: the multiplayer manager's per-frame update while
# hosting 4 players and 50 network objects over loopback; no Game.
engine_benchmark(KivNetUpdateBenchmark DEPS kivo)
