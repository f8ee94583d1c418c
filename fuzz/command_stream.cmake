# The render thread's reader over arbitrary bytes: the worker plays them as a read-only command stream
# against the null device, with addresses in the stream refused. Unknown IDs, oversized counts and cut
# payloads must end at the stream's end without a crash. The starting corpus in corpus/command_stream/ is
# display lists recorded from a scene through the client, written by engine_gfx_threaded_tests
# (CommandStreamCorpus.*) when TORVO_COMMAND_STREAM_CORPUS names the folder.
torvo_fuzz(NAME fuzz_command_stream SOURCES ${CMAKE_CURRENT_LIST_DIR}/command_stream_fuzz.cpp
  DEPS engine_gfx_threaded engine_gfx)
