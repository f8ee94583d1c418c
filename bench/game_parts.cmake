# The powered parts: 500 fixed steps of a vehicle with 4 ropes, 2 tethered lifts and a piston (49
# bodies, 17 joints) through the game's parts (the scripts' fixed updates and the player's physics step) against
# the same bodies, joints and forces stepped by a hand-written Bullet loop in the same binary (goal: at
# most 1.4 times).
find_package(PkgConfig REQUIRED)
pkg_check_modules(PARTS_BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
torvo_bench(NAME game_parts_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_parts_bench.cpp
  DEPS game engine_physics engine_meshes engine_shaders engine_startup platform_runtime_lib PkgConfig::PARTS_BENCH_BULLET)
target_include_directories(game_parts_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_parts_bench PRIVATE ${TORVO_WARNINGS})
