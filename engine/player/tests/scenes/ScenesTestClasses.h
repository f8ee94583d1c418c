#pragma once
// A per-scene manager class under the name the manager context expects for slot 24.
#include "engine/objects/GameManager.h"

namespace scenes_test
{
class RenderSettings : public LevelGameManager
{
    TORVO_DECLARE_CLASS(RenderSettings, LevelGameManager, 104)

public:
    RenderSettings(MemoryLabel label, CreationRegistration mode) : LevelGameManager(label, mode) {}
    void SetName(const char* name) override { m_Name = name; }
    const char* GetName() const override { return m_Name.c_str(); }

private:
    std::string m_Name;
};

void RegisterTestRenderSettings();
} // namespace scenes_test
