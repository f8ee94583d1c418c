# The app shell: presenting the main display through a target texture against a bare blit and present of the
# same size, and one frame of input work (touch table, mouse emulation, pad poll).
torvo_bench(NAME shell_bench SOURCES shell_bench.cpp DEPS Classes platform_gles platform_appkit)
