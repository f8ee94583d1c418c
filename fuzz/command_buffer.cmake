# Command buffers over arbitrary bytes: the first byte is the declared render-node count, the rest the
# command stream, prepared and executed on the null device with a fixed camera (a 64x64 target texture
# and a depth-normals texture in its table). Cut payloads, oversized counts and blocks, bad colour counts
# and unknown IDs must end as one report without a crash. Seeds in corpus/command_buffer/ are streams of
# our own writer (CommandBufferCorpus test with TORVO_WRITE_FUZZ_CORPUS set); inputs capped at 64 KiB.
torvo_fuzz(NAME fuzz_command_buffer SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_buffer_fuzz.cpp
  DEPS engine_renderloops engine_textures engine_gfx)
