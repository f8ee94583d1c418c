# GPU programs and their factory, vertex declarations and their per-device cache, the value-stream
# format that program parameters write for the device, and the shader-source section extractor.
torvo_sources(TARGET engine_gfx SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programs/GpuProgram.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/IfdefSections.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/VertexDeclaration.cpp)

torvo_test(NAME engine_gfx_programs_tests PROGRAM engine_tests LABEL unit
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programs/tests/GfxProgramsTestMain.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/tests/IfdefSectionsTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/tests/GpuProgramTests.cpp
    ${CMAKE_CURRENT_LIST_DIR}/programs/tests/VertexDeclarationCacheTests.cpp
  DEPS engine_shaders engine_testsupport)

torvo_test(NAME engine_gfx_programs_stress_tests PROGRAM engine_stress_tests LABEL stress
  SOURCES
    ${CMAKE_CURRENT_LIST_DIR}/programs/tests/VertexDeclarationStressTests.cpp
  DEPS engine_gfx)
