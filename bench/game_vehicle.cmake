# The vehicle: the layout fingerprint of 100 parts (text, UTF-16LE, SHA-1 through the save cipher's
# hash, Base64) against OpenSSL's SHA-1 and Base64 of the same bytes. Goal: at most 1.2 times.
find_package(OpenSSL QUIET)
if(OpenSSL_FOUND)
  torvo_bench(NAME game_vehicle_bench
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/game_vehicle_bench.cpp
    DEPS game OpenSSL::Crypto)
  target_include_directories(game_vehicle_bench PRIVATE ${PROJECT_SOURCE_DIR})
endif()
