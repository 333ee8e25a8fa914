# Readers of the collision world (the game save's collision block) and of
# collision tile-map text files.
engine_fuzzer(collision_world DEPS collision)
engine_fuzzer(collision_tilemap DEPS collision)
