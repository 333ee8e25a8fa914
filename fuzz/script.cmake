# Scripts run by the script host.
engine_fuzzer(lua_script DEPS script)
