# The sample level (dash) headless: the data builder's bundle, the player's start-up on the OpenGL ES device
# (software rasteriser, 1280 x 720 back buffer) and 600 refreshes of one fixed step, the vehicle built by
# touches and run; reports the frame time's median and 99th percentile, the shares of physics, culling,
# drawing and script updates, the level's load time and the peak resident memory.
torvo_bench(NAME sample_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sample_bench.cpp
  DEPS torvo_demoscripts engine_startup engine_gfx_opengles platform_gles Classes game)
target_include_directories(sample_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(sample_bench PRIVATE ${TORVO_WARNINGS})
target_compile_definitions(sample_bench PRIVATE TORVO_DATABUILDER="$<TARGET_FILE:torvo_databuilder>"
  TORVO_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
add_dependencies(sample_bench torvo_databuilder)
