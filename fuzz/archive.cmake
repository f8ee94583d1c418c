# The archive readers and decompressors; starting corpus in corpus/archive/, made by our archive writer
# (ArchiveCorpus test with TORVO_WRITE_ARCHIVE_CORPUS set) plus inputs that once failed
# (empty_compressed_block_table: a zero-size block table read into an empty buffer), inputs capped at 1 MiB.
torvo_fuzz(NAME fuzz_archive SOURCES ${CMAKE_CURRENT_LIST_DIR}/archive_fuzz.cpp DEPS engine_files)
