# The window icon reader.
engine_fuzzer(icon DEPS pal)
