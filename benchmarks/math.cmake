engine_benchmark(GeometryBenchmark DEPS math)
