#pragma once
// The settings of the service routes, shared by TestServer.cpp and ServiceRoutes.cpp.
#include "tools/testserver/TestServer.h"

#include "Nimbrel/source/core/ProtocolSettings.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace testserver
{

struct TestServer::ServiceState
{
    mutable std::mutex mutex;
    std::string timeKey;
    char keyFiller = hxn::protocol::kKeyFiller;
    uint64_t fixedTime = 0;
    TimeAnswer timeAnswer = TimeAnswer::Signed;
    int refreshStallMs = 0;
    bool refreshSucceeds = true;
    size_t refreshCount = 0;
    uint64_t tokenSerial = 0;
    std::string configurationBody = R"({"config":{}})";
    int configurationStatus = 200;
    std::deque<int> analyticsStatuses;
    std::vector<AnalyticsUpload> analyticsUploads;
    std::map<CloudRoute, std::deque<CloudAnswer>> cloudScripts;
    std::map<CloudRoute, std::vector<Request>> cloudRequests;
};

} // namespace testserver
