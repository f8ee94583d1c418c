# The custom part picker's board: built for 40 part types of 4 tiers each (the groups' frames and their
# pictures' copies placed in rows by tier) against a hand-written placement of the same frames and copies
# in the same binary (goal: at most 1.5 times).
torvo_bench(NAME game_picker_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_picker_bench.cpp
  DEPS game engine_startup platform_runtime_lib)
target_include_directories(game_picker_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_picker_bench PRIVATE ${TORVO_WARNINGS})
