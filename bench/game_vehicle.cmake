# The vehicle: assembly of a 100-part vehicle through the script-side physics against the same bodies
# and fixed constraints made directly with Bullet (goal: at most 3 times), beside the engine's own share of
# it (the same components through the engine's native calls); the layout fingerprint of 100
# parts (text, UTF-16LE, SHA-1 through the save cipher's hash, Base64) against OpenSSL's SHA-1 and
# Base64 of the same bytes (goal: at most 1.2 times).
find_package(OpenSSL QUIET)
find_package(PkgConfig REQUIRED)
pkg_check_modules(VEHICLE_BENCH_BULLET REQUIRED IMPORTED_TARGET bullet)
if(OpenSSL_FOUND)
  torvo_bench(NAME game_vehicle_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_vehicle_bench.cpp
    DEPS game engine_physics engine_startup platform_runtime_lib PkgConfig::VEHICLE_BENCH_BULLET OpenSSL::Crypto)
  target_include_directories(game_vehicle_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
