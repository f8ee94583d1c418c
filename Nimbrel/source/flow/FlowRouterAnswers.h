#pragma once
// Reading the flow router's HTTP answers. Each reader throws a std::exception naming the problem for
// text that is not JSON, a missing key or a key of the wrong type.
#include <cstdint>
#include <string>
#include <vector>

namespace hxn::flow
{

struct FlowInfo
{
    std::string address; // "hostname" when it is a string, else "address"
    int32_t ttl = 0;
    std::vector<std::string> accountIds; // in the router's order
};

std::string readCreatedFlowId(const std::string& body);
FlowInfo readFlowInfo(const std::string& body);
std::string readSessionId(const std::string& body);

} // namespace hxn::flow
