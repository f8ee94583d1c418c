# The Kinemor run time: a humanoid of 54 bones (24 body bones and 30 finger bones) retargeted from a muscle
# pose and turned into a global pose, against the same chain written with glm quaternions and matrices
# (goal: at or ahead of glm); a mixer step of 8 inputs of 300 values accumulated and completed with
# defaults, against a hand-written loop (goal: 1.2 times its time or less). glm serves this comparison
# only; the product does not use it.
find_package(glm REQUIRED)
torvo_bench(NAME kinemor_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/kinemor_bench.cpp
  DEPS engine_animation glm::glm)
target_include_directories(kinemor_bench PRIVATE ${PROJECT_SOURCE_DIR})
