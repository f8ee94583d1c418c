# The run: the game code of one player-loop frame (one fixed step) of a running 60-part vehicle with
# propellers and engines, played through the level and its mode (the behaviour managers' fixed updates,
# updates and late updates: the vehicle's frame, the part kinds' fixed updates and updates, the level
# manager and its mode) against Bullet's step of the same scene (60 unit boxes, their fixed constraints
# and a ground box) in the same binary (goal: the game code at most 25 % of the physics step).
find_package(PkgConfig REQUIRED)
pkg_check_modules(RUN_BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
torvo_bench(NAME game_run_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_run_bench.cpp
  DEPS game engine_physics engine_startup platform_runtime_lib PkgConfig::RUN_BENCH_BULLET)
target_include_directories(game_run_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_run_bench PRIVATE ${TORVO_WARNINGS})
