#pragma once
// The runtime tests' fixture: the null device as the current device (renderer 4 unless a test changes
// it), a fresh test host, and the support caps of the renderer.
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderSupportCaps.h"
#include "engine/shaders/tests/ShaderTestHost.h"

namespace shader_test
{
class RuntimeTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;
    // Builds a shader from text under a name; fails the test when the build is refused.
    Tintwork::RuntimeShader* Build(const std::string& name, const std::string& text);

    GfxThreadableDevice* device = nullptr;
    TestShaderHost* host = nullptr;
};

// Collects the console lines and log reports while it exists.
class CapturedLog
{
public:
    CapturedLog();
    ~CapturedLog();
    const std::string& Text() const;
    bool Contains(const std::string& s) const { return Text().find(s) != std::string::npos; }
    size_t Count(const std::string& s) const;
};
} // namespace shader_test
