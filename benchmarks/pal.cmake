# The picture decoder: time and peak heap bytes beside the decoded pixels,
# for PNG (plain and 16-bit interlaced), baseline and progressive JPEG, BMP.
engine_benchmark(ImageDecodeBenchmark DEPS pal)
target_include_directories(bench_ImageDecodeBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
