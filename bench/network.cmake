# Legacy networking: one network tick of a server with 8 clients and 200 views in delta mode, every view
# changed, against the same states packed and sent through the reliable-UDP peer by a hand-written loop
# (goal: at most 1.3 times).
torvo_bench(NAME network_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_bench.cpp
  DEPS engine_network engine_player)
