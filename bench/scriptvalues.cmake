# The script-side value types (Vector3 arithmetic, Quaternion * Vector3, Matrix4x4 products and
# MultiplyPoint3x4, Vector3.SmoothDamp) over arrays of a million values, against the same work written with
# glm. glm serves this comparison only; -ffp-contract=off holds for both sides.
find_package(glm REQUIRED)
torvo_bench(NAME scriptvalues_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptvalues_bench.cpp
  DEPS engine_scripting_api glm::glm)
