# Web requests. 200 GETs of 64 KiB from the local test server over loopback through the engine's download
# object (created, polled each frame by the player loop's web-request step, read, released) against the
# same transfers by a bare libcurl easy handle, goal <= 1.3; the response-header parse of 40 lines into the
# header map against a hand-written split into a vector, goal <= 1.5.
find_package(CURL REQUIRED)
torvo_bench(NAME web_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/web_bench.cpp
  DEPS engine_player_web Classes tools_testserver CURL::libcurl)
