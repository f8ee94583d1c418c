# engine_testsupport: the one main of the engine test programs, which runs the engine's own start-up
# stages for what each program asks (EngineTestMain.h), and the log capture and stored-byte helpers the
# tests share. It links only the start-up stages (engine_startup_stages); test programs link it instead
# of gtest's main, and those that run more of the start-up link engine_startup themselves.
add_library(engine_testsupport STATIC
  ${CMAKE_CURRENT_LIST_DIR}/tests/support/EngineTestMain.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/support/LogCapture.cpp
  ${CMAKE_CURRENT_LIST_DIR}/tests/support/StoredBytes.cpp)
target_include_directories(engine_testsupport PUBLIC ${PROJECT_SOURCE_DIR})
target_compile_options(engine_testsupport PRIVATE ${TORVO_WARNINGS})
target_link_libraries(engine_testsupport PUBLIC engine_startup_stages engine_objects platform_appkit_testgroups
  GTest::gtest)
