# Replayed and remote keyboard and mouse state.
engine_fuzzer(input_replay DEPS input)
