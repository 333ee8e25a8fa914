# Readers of the network module.
engine_fuzzer(network_frames DEPS network)
