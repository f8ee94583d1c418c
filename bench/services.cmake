# The player's platform services. Web downloads: 64 MiB from the local test server over loopback through the shell's web connection
# (platform/net) into a WWWRequest, against curl_easy_perform of the same URL into a buffer, goal <= 1.05;
# a 16 MiB "res:" asset read in 64 KiB reads against fread of the same file, goal <= 1.1.
find_package(CURL REQUIRED)
torvo_bench(NAME services_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/services_bench.cpp
  DEPS Classes tools_testserver CURL::libcurl)
