# A deferred frame of 500 lit cubes and 64 point lights into 256 x 256 against the same scene forward with
# every light per pixel, on the software rasteriser with two threads (goal: deferred at most 0.7x).
torvo_bench(NAME renderloops_deferred_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/renderloops_deferred_bench.cpp
    ${PROJECT_SOURCE_DIR}/engine/renderloops/tests/ForwardFrameSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/renderloops/tests/SampleShaderSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/shaders/tests/ShaderObjectSupport.cpp
  DEPS engine_renderloops engine_startup engine_gfx_opengles platform_gles engine_shaders_parser engine_serialize)
target_compile_definitions(renderloops_deferred_bench PRIVATE TORVO_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
