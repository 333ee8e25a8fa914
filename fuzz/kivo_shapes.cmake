engine_fuzzer(kivo_shapes DEPS kivo)
