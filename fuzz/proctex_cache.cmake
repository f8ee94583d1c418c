# Procedural output cache files over arbitrary bytes (at most 4 MiB): the bytes are stored as a cache file
# and read for an RGBA8 output record; a refused file must be gone afterwards. The starting corpus in
# corpus/proctex_cache/ is writer output, kept by the cache tests of engine_player_tests
# (CacheFiles.KeptCorpusIsWhatTheWriterMakes; TORVO_WRITE_PROCTEX_CACHE_CORPUS writes it).
torvo_fuzz(NAME fuzz_proctex_cache SOURCES ${CMAKE_CURRENT_LIST_DIR}/proctex_cache_fuzz.cpp
  DEPS engine_textures_procedural)
