engine_benchmark(NetworkBenchmark DEPS network)
