# A mixer of 8 clip playables over a 60-transform hierarchy (sample, blend, write through the animator's
# bindings) against a hand-written loop that evaluates the same keyframe curves, blends the rotations
# with glm quaternions and sets the transforms. Goal: the playables take 1.3 times the hand-written loop's
# time or less. glm serves this comparison only; the product does not use it.
find_package(glm REQUIRED)
torvo_bench(NAME animator_eval_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/animator_eval_bench.cpp
  DEPS engine_animation torvo_muscleclip glm::glm)
target_include_directories(animator_eval_bench PRIVATE ${PROJECT_SOURCE_DIR})
