engine_benchmark(RenderQueueBenchmark DEPS engine)
engine_benchmark(TexturePictures DEPS engine)
