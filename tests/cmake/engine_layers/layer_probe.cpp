// Compiled as a file of the platform area, the engine's lowest layer, by
// engine_layers_test.cmake: with a header of its own area it builds; with a
// header of the core, a layer above, the header must not be found.
#include KAVREL_PROBE_HEADER

int kavrel_layer_probe = 0;
