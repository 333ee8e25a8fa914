engine_fuzzer(gui_skin DEPS gui)
engine_fuzzer(gui_save DEPS gui)
