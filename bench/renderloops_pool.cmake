# The render loops' shared machinery: a frame of 30 temporary render textures taken and given back over
# 10 descriptions plus the per-frame release (goal: under 17 us, a thousandth of a 16.67 ms frame), and
# a 1024 x 1024 half-float to float image blit against Imath's half conversion (Imath serves this
# comparison only).
find_package(Imath CONFIG QUIET)
if(Imath_FOUND)
  torvo_bench(NAME renderloops_pool_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderloops_pool_bench.cpp
    DEPS engine_renderloops engine_textures engine_gfx Imath::Imath)
  target_include_directories(renderloops_pool_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
