# Legacy networking: one network tick of a server with 8 clients and 200 views in delta mode, every view
# changed, against the same states packed and sent through the reliable-UDP peer by a hand-written loop
# (goal: at most 1.3 times).
torvo_bench(NAME network_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_bench.cpp
  DEPS engine_network engine_player)

# A script RPC with four arguments (int, float, Vector3, string) dispatched from its received parameters to
# the script method, against a direct invocation of the same method with the same values (goal: at most 2
# times), and beside them the least a dispatch must do: the values read from the stream by hand and the
# string made per call before the same direct invocation.
torvo_bench(NAME network_rpc_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/network_rpc_bench.cpp
  # The bench engine start installs the game's scripts beside the program's own.
  DEPS engine_network engine_startup game)
target_include_directories(network_rpc_bench PRIVATE ${PROJECT_SOURCE_DIR})
