# 500 generic animators of 30 transforms each playing a one-state controller, one frame (the controller
# step, the wave of evaluations and the writes), against a hand-written single-threaded loop that samples
# the same Hermite keys, blends them over the rest pose and sets the transforms. Goal with 1 job worker:
# 1.3 times the hand-written loop's time or less; 0 (the main thread evaluates), 4 and 7 workers are reported
# beside it.
torvo_bench(NAME animator_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animator_bench.cpp
  DEPS engine_animation torvo_muscleclip torvo_controllerbuilder)
target_include_directories(animator_bench PRIVATE ${PROJECT_SOURCE_DIR})
