# The framework's per-frame passes over a level of many objects, and a whole
# game step with the real engines. The game step opens the game's window: run
# it under xvfb-run. It sets ALSOFT_CONF itself to OpenAL Soft's null backend
# when the environment names no configuration.
engine_benchmark(LevelFrameBenchmark DEPS kivo)
engine_benchmark(StateMachineBenchmark DEPS kivo)
