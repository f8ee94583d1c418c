# The service road against its bare parts: authenticated GETs through client, service thread and pump
# against bare net::AsyncHttpRequests; 64 MiB through the content cache against curl_easy_perform to a
# file; pumping posted callables against a std::deque of std::function. libcurl is the reference here.
find_package(CURL REQUIRED)
torvo_bench(NAME sdkroad_bench
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/sdkroad_bench.cpp
  DEPS nimbrel_core nimbrel_session vortel_net tools_testserver CURL::libcurl)
