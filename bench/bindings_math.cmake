# Rotations and matrices through the internal-call slots of the native math bodies, against the same
# operations in glm. glm serves this comparison only; the product does not use it.
find_package(glm REQUIRED)
torvo_bench(NAME bindings_math_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/bindings_math_bench.cpp
  DEPS engine_player_bindings glm::glm)
