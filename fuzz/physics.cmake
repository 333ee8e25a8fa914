engine_fuzzer(physics_world DEPS physics)
