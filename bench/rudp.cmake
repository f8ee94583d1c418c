# The reliable-UDP peer: reliable 64-byte round trips over loopback between two peers against two raw ENet
# hosts doing the same exchange (goal: at most 1.2 times), and bit-stream typed writes and reads of a
# 30-field state record against a hand-written big-endian packer (goal: at most 1.3 times).
find_library(TORVO_BENCH_ENET_LIBRARY enet REQUIRED)
torvo_bench(NAME rudp_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/rudp_bench.cpp
  DEPS platform_rudp ${TORVO_BENCH_ENET_LIBRARY})
