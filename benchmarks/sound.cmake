# The streaming thread's per-block work: reading the next block of a wave
# file and decoding the next block of an Ogg Vorbis file.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SOUND_BENCH_VORBISENC REQUIRED IMPORTED_TARGET vorbisenc vorbis ogg)
engine_benchmark(SoundBenchmark DEPS sound LIBS PkgConfig::SOUND_BENCH_VORBISENC)
target_include_directories(bench_SoundBenchmark PRIVATE ${CMAKE_SOURCE_DIR}/tests/sound ${CMAKE_SOURCE_DIR}/tests/support)
