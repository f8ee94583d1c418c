# The canvas UI's event delivery: 10,000 pointer-enter events through EventDispatch, each walking from an
# object up five levels to its one receiver, against as many direct virtual calls on the receivers. Goal:
# 4x or less.
torvo_bench(NAME ui_events_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_events_bench.cpp
  DEPS engine_startup guisystem)
target_include_directories(ui_events_bench PRIVATE ${PROJECT_SOURCE_DIR})

# The graphic raycaster: GraphicRaycaster.Raycast over 1,000 graphics on one canvas, against a hand-written
# loop that tests the same corners and sorts the hits by depth with std::sort. Goal: 2x or less.
torvo_bench(NAME ui_raycast_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/ui_raycast_bench.cpp
  DEPS engine_startup engine_ui engine_meshes guisystem)
target_include_directories(ui_raycast_bench PRIVATE ${PROJECT_SOURCE_DIR})
