# The VAST parser over expat: arbitrary bytes as a VAST document (capped at 1 MiB); corpus (corpus/vast/)
# an inline ad with two media files, a 3gpp-only ad, an empty media file before a good one, a wrapper with
# its own click-through, the two halves of a wrapper loop, CDATA, a prefixed element, a tracking element
# without an event.
torvo_fuzz(NAME fuzz_vast SOURCES ${CMAKE_CURRENT_LIST_DIR}/vast_fuzz.cpp DEPS nimbrel_ads)
