#pragma once
// Tests on the Metal layer's default device. The set-up skips where no EGL display exists, installs the
// framework and its classes, pushes an autorelease pool and opens the device; the tear-down, also after a
// failed assertion, lets the device go, pops the pool, waits for the layer thread and uninstalls the
// frameworks. A derived fixture lets its own objects go before calling the base tear-down.
#include "engine/core/utilities/Logging.h"
#include "engine/gfxdevices/metal/MetalCaps.h"
#include "platform/appkit/Foundation.h"
#include "platform/gles/EAGL.h"

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <string>

namespace mtl::test
{
class MetalDeviceTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!gles::IsAvailable())
            GTEST_SKIP() << "not on this machine: no EGL display: " << gles::LastError();
        m_Opened = true;
        InstallMetalFramework();
        ASSERT_TRUE(InitMetalClasses());
        AutoreleasePoolPush();
        m_Pushed = true;
        m_Device = Ref<Device>::Adopt(CreateSystemDefaultDevice());
        ASSERT_TRUE(m_Device);
    }
    void TearDown() override
    {
        if (!m_Opened)
            return;
        m_Device.Reset();
        if (m_Pushed)
            AutoreleasePoolPop();
        FlushLayerThread();
        ak::UninstallAllFrameworks();
    }
    // Whether the set-up got past the skip (the derived set-ups and tear-downs ask).
    bool Opened() const { return m_Opened; }

    Ref<Device> m_Device;

private:
    bool m_Opened = false;
    bool m_Pushed = false;
};

// The console text a test collects by installing CaptureConsole with SetConsoleHook.
inline std::string& CapturedConsole()
{
    static std::string text;
    return text;
}

inline bool CaptureConsole(LogType, const char* format, va_list args)
{
    char line[4096];
    std::vsnprintf(line, sizeof(line), format, args);
    CapturedConsole() += line;
    return false;
}
} // namespace mtl::test
