# The input manager: 4 held pointers over 200 widgets on 3 modal layers through InputLockRegistry::Update
# against the same ray tests and depth filter by hand (goal: at most 1.3 times). The level's force parts:
# 500 fixed steps of 50 vehicle parts inside a force area and a running wind fan
# through the parts' own fixed updates and the player's physics step, against the same forces applied
# by a hand-written loop through the physics kit's bodies in the same scene (goal: at most 1.2 times).
torvo_bench(NAME game_widgets_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_widgets_bench.cpp
  DEPS game engine_physics engine_startup platform_runtime_lib)
target_include_directories(game_widgets_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_widgets_bench PRIVATE ${TORVO_WARNINGS})
