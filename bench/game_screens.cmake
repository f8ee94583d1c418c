# The game screens' shared utilities: 10,000 delayed calls and countdowns stepped through the coroutine
# runner's routines against a hand-written vector of timers stepped by the same frame times (goal at
# most 3x) and against the same routines as plain objects making the same calls (the least their contract
# asks), and the level-selection layout of 45 buttons on a size change against a hand-written loop
# that computes the same positions (goal at most 2x), and the activation manager evaluating 500 listeners
# after one notification code against a hand-written loop over the same lists as bit masks (goal at most
# 2x), and the part bar's layout of 14 buttons per frame against a hand-written loop computing the same
# positions and scale (goal at most 1.5x, with its share of a 60 Hz frame reported), and the rewarded
# video's cooldown label over 10,000 frames against std::snprintf of the same three numbers every frame
# (goal at most 2x), the daily reward calendar's window for 100,000 server times against a
# hand-written UTC-midnight computation (goal at most 1.2x), and the pack screen's tiles for 60 levels
# (stars, best times, locks) against a hand-written build of the same masks and texts (goal at most 1.5x).
torvo_bench(NAME game_screens_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_screens_bench.cpp
  DEPS game)
target_include_directories(game_screens_bench PRIVATE ${PROJECT_SOURCE_DIR})

# The collectible search of the screens: the custom parts of one tier passing a filter over a scene of
# 2,000 parts, against one FindObjectsOfType walk with the same filter (goal at most 1.3x).
torvo_bench(NAME game_screens_search_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_screens_search_bench.cpp
  DEPS game engine_startup platform_runtime_lib)
target_include_directories(game_screens_search_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_screens_search_bench PRIVATE ${TORVO_WARNINGS})
