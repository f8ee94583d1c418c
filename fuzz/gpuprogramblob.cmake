# GPU program parameter blobs (keywords, code, channel bindings, constant buffers, resource bindings),
# read and then registered as a binary sub-program record on the null device;
# the starting corpus in corpus/gpuprogramblob/ is written by the shader tests of engine_player_tests
# (GpuProgramBlob.KeptCorpusIsWhatTheWritersMake checks it; with TORVO_WRITE_GPUPROGRAMBLOB_CORPUS set it writes it).
torvo_fuzz(NAME fuzz_gpuprogramblob SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpuprogramblob_fuzz.cpp DEPS engine_shaders_parser engine_shaders)
