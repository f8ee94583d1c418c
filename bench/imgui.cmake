# The immediate-mode GUI's control IDs:
#   ControlIDs_1000        GetControlID for 1,000 controls in one OnGUI pass, the IDs stable across passes
#   ControlIDs_HashMap     std::unordered_map lookups of the same 1,000 hints (the reference)
# Goal: ControlIDs_1000 / ControlIDs_HashMap <= 2.
torvo_bench(NAME imgui_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imgui_bench.cpp
  DEPS engine_imgui)

# The immediate-mode GUI's quads on the OpenGL ES device (software rasteriser), through the player's start-up:
#   NineSlice_DrawGUITexture  1,000 nine-slice DrawGUITexture quads a frame into a 256 x 256 target with
#                             the GUI clip material
#   NineSlice_RawGL           the same quads as bare GL calls on the device's context (the reference), its
#                             texture sampled as the GUI's (filters and the anisotropy the device set)
# Goal: NineSlice_DrawGUITexture / NineSlice_RawGL <= 1.3.
torvo_bench(NAME imgui_draw_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/imgui_draw_bench.cpp
    ${PROJECT_SOURCE_DIR}/engine/renderloops/tests/ForwardFrameSupport.cpp
    ${PROJECT_SOURCE_DIR}/engine/shaders/tests/ShaderObjectSupport.cpp
  DEPS engine_imgui_manager engine_renderloops engine_startup engine_gfx_opengles platform_gles
    engine_shaders_parser engine_serialize)
target_compile_definitions(imgui_draw_bench PRIVATE TORVO_SAMPLES="${PROJECT_SOURCE_DIR}/samples")
