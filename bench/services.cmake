# The game's analytics events: LogEvent with 8 parameters into every sink (the usage-analytics client's
# text through the native bridge, the debug log file, the SDK's analytics fan-out) against a hand-written
# join of the pairs plus a std::map copy handed to the same three places, in one binary (goal: at most 1.5
# times); and the services' frame pump with nothing due against the SDK's pump alone (goal: 1.1 times).
torvo_bench(NAME services_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_bench.cpp
  DEPS game engine_startup platform_runtime_lib platform_crashreport nimbrel_analytics nimbrel_core)
target_include_directories(services_bench PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_options(services_bench PRIVATE ${TORVO_WARNINGS})
