# Readers of the core module.
engine_fuzzer(object_stream DEPS core)
