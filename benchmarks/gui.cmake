engine_benchmark(GuiBenchmark DEPS gui)
# It draws the skins and font the build generates.
engine_build_paths(bench_GuiBenchmark ENGINE_BUILD_DIR "${CMAKE_BINARY_DIR}")
add_dependencies(bench_GuiBenchmark default_skins default_font)
