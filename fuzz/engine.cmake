# Readers of the scene graph and fonts.
engine_fuzzer(scene_stream DEPS engine)
engine_fuzzer(font_metrics DEPS engine)
