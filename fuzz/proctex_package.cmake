# Procedural-texture packages over arbitrary bytes (at most 1 MiB): read, pushed to the kit's linker twice
# (renamed UIDs), every output selected and linked, a handle made from the linked data and computed at a
# small size. The starting corpus in corpus/proctex_package/ is writer output, kept by the kit's tests of
# platform_tests (ProcTexCorpus.KeptCorpusIsWhatTheWriterMakes; TORVO_WRITE_PROCTEX_PACKAGE_CORPUS writes it).
torvo_fuzz(NAME fuzz_proctex_package SOURCES ${CMAKE_CURRENT_LIST_DIR}/proctex_package_fuzz.cpp
  DEPS platform_proctex)
