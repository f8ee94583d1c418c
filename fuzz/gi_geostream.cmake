# The GI kit's paging file stream over an arbitrary file (at most 256 KiB): the first 64 bytes are a
# script of seeks and reads of 1 to 12000 bytes in elements of 1, 2 or 4 bytes, the rest is the file. Every
# read that reports whole elements must deliver the file's own bytes at the position, a read past the end
# must report less and leave the stream not ok, and Tell must follow. The corpus in corpus/gi_geostream/
# holds scripts over the fixture writer's files.
torvo_fuzz(NAME fuzz_gi_geostream SOURCES ${CMAKE_CURRENT_LIST_DIR}/gi_geostream_fuzz.cpp DEPS engine_gi)
