# The shop and the parts bar's grid: (a) the scrolling item grid's layout of 200 items after a scroll
# change (the work of one drag frame after the touch point is known: the layout and the end limits) against
# a hand-written loop placing the same 200 cells through the same transforms (goal: at most 2 times);
# (b) 10,000 catalogue queries (identifier of a kind, kind of an identifier, whether a kind is among the
# loaded products) against std::unordered_map and std::unordered_set over the same entries (goal: at most
# 2 times); (c) the shop screen opening on a page of 40 item views (layout, prices, unavailable and owned
# markers) against a hand-written setting of the same positions, markers, renderers and texts (goal: at
# most 1.5 times).
torvo_bench(NAME game_shop_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_shop_bench.cpp
  DEPS game engine_text engine_startup platform_runtime_lib)
target_include_directories(game_shop_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(game_shop_bench PRIVATE ${TORVO_WARNINGS})
