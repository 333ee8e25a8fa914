# Readers of the sound module: wave files (our own parser) and Ogg Vorbis
# files (libvorbisfile behind our stream callbacks).
engine_fuzzer(sound_wave DEPS sound)
engine_fuzzer(sound_ogg DEPS sound)
