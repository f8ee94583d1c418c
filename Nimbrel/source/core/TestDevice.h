#pragma once
// Registers this device as a test device of the application (and removes it), names the device by a
// short code, and writes records straight into the server log.
#include <cstdarg>
#include <functional>
#include <memory>
#include <string>

namespace hxn
{

class IdentitySessionBase;

class TestDevice
{
public:
    using Callback = std::function<void(bool)>;
    class Impl;

    explicit TestDevice(std::shared_ptr<IdentitySessionBase> session);
    // Stops the service; answers not yet delivered are dropped.
    virtual ~TestDevice();
    TestDevice(const TestDevice&) = delete;
    TestDevice& operator=(const TestDevice&) = delete;
    // A hook for the binding layer; the SDK never calls it.
    virtual void bindingHook() {}

    // POST test_devices {"name","os","osVersion","type"}. The callback (may be empty) runs on the game
    // thread: true for a 2xx answer, false otherwise.
    void registerDevice(const std::string& name, const Callback& callback);
    // DELETE test_devices/<name, percent-encoded>; the same result rule.
    void unregisterDevice(const std::string& name, const Callback& callback);

    // The first 6 characters of URL-safe base64 of the CRC-32 (little-endian) of the device id.
    static std::string getDeviceCode();
    // The code of a given device id.
    static std::string deviceCodeOf(const std::string& deviceId);
    // One record straight to the server logger (nothing while it is off).
    static void log(const std::string& tag, int level, const std::string& message);
    static void logFormat(const std::string& tag, int level, const char* format, ...)
        __attribute__((format(printf, 3, 4)));
    // The size of the shared format buffer, for tests.
    static size_t getFormatBufferSize();

private:
    std::unique_ptr<Impl> m_impl;
};

} // namespace hxn
