engine_fuzzer(kivo_level DEPS kivo)
engine_fuzzer(kivo_collision_file DEPS kivo)
engine_fuzzer(kivo_network DEPS kivo)
engine_fuzzer(kivo_script_values DEPS kivo)
