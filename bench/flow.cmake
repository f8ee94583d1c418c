# The flow connection's frames against bare protobuf-lite: splitting and decoding a received stream fed
# in 1,500-byte chunks against ParseFromArray on pre-split payloads, and building SetRecipients frames
# against SerializeToArray plus a written header. The goal is at most 1.2 times the bare figure.
torvo_bench(NAME flow_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/flow_bench.cpp
  DEPS nimbrel_flow nimbrel_flow_messages)
