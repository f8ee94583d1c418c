#include "Nimbrel/source/core/TestDevice.h"

#include "Nimbrel/source/core/AsyncServiceBase.h"
#include "Nimbrel/source/core/Body.h"
#include "Nimbrel/source/core/Digests.h"
#include "Nimbrel/source/core/Exception.h"
#include "Nimbrel/source/core/IdentitySessionBase.h"
#include "Nimbrel/source/core/ServerLogger.h"
#include "Nimbrel/source/core/ServiceRequest.h"
#include "Nimbrel/source/core/Utils.h"
#include "Vortel/modules/lang/Log.h"
#include "Vortel/modules/net/HttpTypes.h"
#include "Vortel/modules/pf/Device.h"
#include "Vortel/modules/util/BaseN.h"
#include "Vortel/modules/util/Json.h"

#include <cstdio>
#include <mutex>
#include <vector>

namespace hxn
{

namespace
{

const char* const kTestDeviceFile = "core/TestDevice";

std::mutex g_deviceIdMutex;
std::string g_deviceId;

std::recursive_mutex g_formatMutex;
std::vector<char> g_formatBuffer(512, 0);

bool isSuccessStatus(int status)
{
    return status >= 200 && status < 300;
}

} // namespace

class TestDevice::Impl : public core::AsyncServiceBase
{
public:
    explicit Impl(std::shared_ptr<IdentitySessionBase> session)
        : core::AsyncServiceBase(false), session(std::move(session))
    {
    }
    ~Impl() override { stopThread(); }

    // Sends the request; every failure ends in one warning and the callback with false.
    void send(bool registering, const std::string& name, const ServiceRequest& request,
              const Callback& callback)
    {
        const char* transportText =
            registering ? "Register %s device failed - %s" : "Unregister %s device failed - %s";
        auto deliver = [this, callback](bool result)
        {
            if (callback)
                postEvent([callback, result] { callback(result); });
        };
        core::SuccessCallback answered = [deliver](const net::HttpResponse&& response)
        { deliver(isSuccessStatus(response.statusCode)); };
        core::ErrorCallback failed = [deliver, name, transportText](const net::HttpError&& error)
        {
            lang::log::print("TestDevice", kTestDeviceFile, "operator()", __LINE__, lang::log::WARNING,
                             transportText, name.c_str(), error.message.c_str());
            deliver(false);
        };
        try
        {
            if (registering)
                sessionHttpPost(session, request, std::move(answered), std::move(failed));
            else
                sessionHttpDel(session, request, std::move(answered), std::move(failed));
        }
        catch (const Exception& e)
        {
            lang::log::print(
                "TestDevice", kTestDeviceFile, registering ? "registerDevice" : "unregisterDevice", __LINE__,
                lang::log::WARNING,
                registering ? "Register %s device failed - %s" : "UnRegister %s device failed - %s",
                name.c_str(), e.what());
            deliver(false);
        }
    }

    std::shared_ptr<IdentitySessionBase> session;
};

TestDevice::TestDevice(std::shared_ptr<IdentitySessionBase> session)
    : m_impl(std::make_unique<Impl>(std::move(session)))
{
}

TestDevice::~TestDevice() = default;

void TestDevice::registerDevice(const std::string& name, const Callback& callback)
{
    try
    {
        pf::DeviceInfo info;
        util::JSON body(util::JSON::Type::Object);
        body["name"] = util::JSON(name);
        body["type"] = util::JSON(info.getDeviceModel());
        body["os"] = util::JSON("iOS");
        body["osVersion"] = util::JSON(info.getOSVersion());
        ServiceRequest request("session", "1", "test_devices", true);
        request.setBody(JsonBody(body));
        m_impl->send(true, name, request, callback);
    }
    catch (const Exception& e)
    {
        lang::log::print("TestDevice", kTestDeviceFile, "registerDevice", __LINE__, lang::log::WARNING,
                         "Register %s device failed - %s", name.c_str(), e.what());
        if (callback)
            m_impl->postEvent([callback] { callback(false); });
    }
}

void TestDevice::unregisterDevice(const std::string& name, const Callback& callback)
{
    const ServiceRequest request("session", "1", "test_devices/" + Utils::urlEncode(name), true);
    m_impl->send(false, name, request, callback);
}

std::string TestDevice::deviceCodeOf(const std::string& deviceId)
{
    const uint32_t crc = Utils::crc32(deviceId);
    const uint8_t bytes[4] = {uint8_t(crc), uint8_t(crc >> 8), uint8_t(crc >> 16), uint8_t(crc >> 24)};
    return util::BaseN<3, 4>::encode(bytes, sizeof bytes).substr(0, 6);
}

std::string TestDevice::getDeviceCode()
{
    std::string id;
    {
        std::lock_guard<std::mutex> lock(g_deviceIdMutex);
        if (g_deviceId.empty())
            g_deviceId = Utils::getDeviceId();
        id = g_deviceId;
    }
    return deviceCodeOf(id);
}

void TestDevice::log(const std::string& tag, int level, const std::string& message)
{
    ServerLogger& logger = ServerLogger::getInstance();
    if (!logger.isEnabled())
        return;
    lang::log::Record record;
    record.time = lang::log::currentTimeMillis();
    record.file = nullptr;
    record.function = "";
    record.line = 0;
    record.level = level;
    record.message = message;
    record.tag = tag;
    logger.log(record);
}

void TestDevice::logFormat(const std::string& tag, int level, const char* format, ...)
{
    std::string message;
    {
        std::lock_guard<std::recursive_mutex> lock(g_formatMutex);
        va_list args;
        va_start(args, format);
        va_list copy;
        va_copy(copy, args);
        int n = std::vsnprintf(g_formatBuffer.data(), g_formatBuffer.size(), format, copy);
        va_end(copy);
        if (n >= 0 && size_t(n) + 1 > g_formatBuffer.size())
        {
            g_formatBuffer.resize(size_t(n) + 1);
            va_copy(copy, args);
            n = std::vsnprintf(g_formatBuffer.data(), g_formatBuffer.size(), format, copy);
            va_end(copy);
        }
        va_end(args);
        message = n < 0 ? std::string("encoding error") : std::string(g_formatBuffer.data(), size_t(n));
    }
    log(tag, level, message);
}

size_t TestDevice::getFormatBufferSize()
{
    std::lock_guard<std::recursive_mutex> lock(g_formatMutex);
    return g_formatBuffer.size();
}

} // namespace hxn
