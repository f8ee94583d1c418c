# The game's event bus: a send of a value event to 1, 8 and 64 listeners against libsigc++ emitting to
# the same member functions, and the singleton accessor on a hit against a static pointer read with
# the liveness test (libsigc++ is a benchmark-only reference).
find_package(PkgConfig QUIET)
if(PkgConfig_FOUND)
  pkg_check_modules(SIGCXX QUIET IMPORTED_TARGET sigc++-3.0)
endif()
if(SIGCXX_FOUND)
  torvo_bench(NAME game_eventbus_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_eventbus_bench.cpp
    DEPS game PkgConfig::SIGCXX)
  target_include_directories(game_eventbus_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
