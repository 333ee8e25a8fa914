engine_benchmark(RendererBenchmark DEPS engine)
