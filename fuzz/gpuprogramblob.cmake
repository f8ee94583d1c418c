# GPU program parameter blobs (keywords, code, channel bindings, constant buffers, resource bindings);
# the starting corpus in corpus/gpuprogramblob/ is written by the shader tests of engine_player_tests
# (GpuProgramBlob.WritesStartingCorpus with TORVO_WRITE_GPUPROGRAMBLOB_CORPUS set).
torvo_fuzz(NAME fuzz_gpuprogramblob SOURCES ${CMAKE_CURRENT_LIST_DIR}/gpuprogramblob_fuzz.cpp DEPS engine_shaders)
