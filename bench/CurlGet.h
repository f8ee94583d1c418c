#pragma once
// The bare-libcurl side of the web benchmarks: one easy handle per transfer, the body appended into a
// string.
#include <string>

#include <curl/curl.h>

namespace benchcurl
{
inline size_t Append(char* data, size_t size, size_t count, void* user)
{
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// The body of a GET of url.
inline std::string Get(const std::string& url)
{
    std::string buffer;
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Append);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &buffer);
    curl_easy_perform(easy);
    curl_easy_cleanup(easy);
    return buffer;
}
} // namespace benchcurl
