#pragma once
// Private to the net module: the platform request a task carries and the shared task record.
#include "Vortel/modules/net/AsyncHttpRequest.h"

#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

namespace net
{

namespace platform
{
struct DataTask;
struct DataTaskDeleter
{
    void operator()(DataTask* task) const noexcept;
};
class Session;
} // namespace platform

// What the platform sends: method, URL, time-out, header fields and body.
struct PlatformRequest
{
    int method = AsyncHttpRequest::GET;
    std::string url;
    double timeoutInterval = 0.0; // seconds
    bool handleCookies = true;    // send and store cookies of the process-wide storage
    std::vector<std::pair<std::string, std::string>> headers;
    bool hasBody = false;
    std::string body;

    // Replaces a header of the same name (case-insensitive) or appends it.
    void setValue(const std::string& name, const std::string& value);
    // The header's value, nullptr when absent.
    const std::string* value(const std::string& name) const;
};

bool equalsIgnoreCase(const std::string& a, const std::string& b) noexcept;

class HttpTaskImpl
{
public:
    HttpTaskImpl();
    ~HttpTaskImpl();
    HttpTaskImpl(const HttpTaskImpl&) = delete;
    HttpTaskImpl& operator=(const HttpTaskImpl&) = delete;

    PlatformRequest request;
    // The platform's transfer; touched only by the callback thread while the task runs.
    std::unique_ptr<platform::DataTask, platform::DataTaskDeleter> task;
    // The session the task runs on (set at submission, under the queue's mutex).
    platform::Session* session = nullptr;
    HttpResponse response;
    // Held while a callback runs and while the callbacks are cleared.
    std::recursive_mutex mutex;
    HttpProgressCallback onProgress;
    HttpReceiveCallback onReceive;
    HttpCompleteCallback onComplete;
    HttpFailCallback onFail;
    Progress progress;

    // Clears all four callbacks under the task's mutex.
    void clearCallbacks();
};

} // namespace net
