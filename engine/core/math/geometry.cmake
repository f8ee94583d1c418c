# Animation curves and gradients; boxes, planes, 2D polygon paths and the intersection tests.
torvo_sources(TARGET engine_core SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/AnimationCurve.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Gradient.cpp
  ${CMAKE_CURRENT_LIST_DIR}/AABB.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Polygon2D.cpp
  ${CMAKE_CURRENT_LIST_DIR}/Intersection.cpp)

# Links the serialization module to test the curve and gradient transfers.
torvo_test(NAME engine_core_math_geometry_tests PROGRAM engine_tests
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/tests/AnimationCurveTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/GradientTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/tests/GeometryTests.cpp
  DEPS engine_core engine_serialize)
