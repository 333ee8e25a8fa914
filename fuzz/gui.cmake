engine_fuzzer(gui_skin DEPS gui)
