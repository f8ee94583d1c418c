# Script-side engine API: transform.position reads from script code through the internal call against
# calling the same native read directly.
torvo_bench(NAME scriptapi_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/scriptapi_bench.cpp
  DEPS engine_scripting_api)
