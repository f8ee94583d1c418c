# The level camera's share of a level frame: one TouchCameraInput update while building and while
# following a running 20-part vehicle, without physics steps or rendering (goal: the whole level frame
# of game code within 2 % of a 16.67 ms frame).
torvo_bench(NAME game_level_camera_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_level_camera_bench.cpp
  DEPS game Classes engine_physics engine_camera engine_startup platform_runtime_lib)
target_include_directories(game_level_camera_bench PRIVATE ${PROJECT_SOURCE_DIR})
