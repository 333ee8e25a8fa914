# Readers of image and raw surface files.
engine_fuzzer(image_decode DEPS renderer)
engine_fuzzer(raw_surface DEPS renderer)
