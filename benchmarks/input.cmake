# The per-frame input update: the keyboard's 255 records and the mouse's
# three buttons, with the presses and releases reported between frames.
engine_benchmark(InputBenchmark DEPS input)
target_include_directories(bench_InputBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
