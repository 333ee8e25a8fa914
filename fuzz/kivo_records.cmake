engine_fuzzer(kivo_records DEPS kivo)
