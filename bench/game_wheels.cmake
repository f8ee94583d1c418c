# The motor wheels: 600 fixed steps of a vehicle on four motor wheels over ground with bumps through the
# game's parts (the scripts' fixed updates with each wheel's probe ray and forces, and the player's physics
# step) against the same bodies, joints and forces stepped by a hand-written Bullet loop in the same
# binary (goal: at most 1.3 times).
find_package(PkgConfig REQUIRED)
pkg_check_modules(WHEELS_BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
torvo_bench(NAME game_wheels_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_wheels_bench.cpp
  DEPS game engine_physics engine_meshes engine_shaders engine_startup platform_runtime_lib PkgConfig::WHEELS_BENCH_BULLET)
target_include_directories(game_wheels_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_wheels_bench PRIVATE ${TORVO_WARNINGS})
