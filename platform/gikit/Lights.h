#pragma once
// The kit's light records as the application fills them, and the command that hands one to the worker:
// on the worker it becomes a light-update record (GUID, the record's address, two values, two flags) for
// the worker's light-update operation. The leading byte and word of each record, the flags, the values
// and the directional record's -1 are sent as the application gives them.
#include <cstdint>

#include "platform/gikit/Worker.h"

namespace Enlighten
{
constexpr int32_t kLightKindSpot = 0;
constexpr int32_t kLightKindPoint = 1;
constexpr int32_t kLightKindDirectional = 2;

struct DirectionalLight
{
    int32_t kind = kLightKindDirectional;
    uint8_t reserved0 = 0;
    uint64_t reserved1 = 0;
    float direction[4] = {0, 0, 1, 0};
    float colour[4] = {0, 0, 0, 0};
    int32_t reserved2 = -1;
};

struct PointLight
{
    int32_t kind = kLightKindPoint;
    uint8_t reserved0 = 0;
    uint64_t reserved1 = 0;
    float position[4] = {0, 0, 0, 1};
    float colour[4] = {0, 0, 0, 0};
    int32_t reserved2 = 0;
    float range = 1.0f;
    const float* falloffTable = nullptr;
};

struct Spotlight
{
    int32_t kind = kLightKindSpot;
    uint8_t reserved0 = 0;
    uint64_t reserved1 = 0;
    float position[4] = {0, 0, 0, 1};
    float direction[4] = {0, 0, 1, 0};
    float colour[4] = {0, 0, 0, 0};
    int32_t reserved2 = 0;
    float range = 1.0f;
    float coneAngle = 0.0f;  // the full cone, radians
    float innerAngle = 0.0f; // radians
    const float* falloffTable = nullptr;
};

struct LightUpdate
{
    Geo::GeoGuid guid;
    const void* record = nullptr; // starts with the kind
    int32_t firstValue = 0;
    int32_t secondValue = 0;
    bool firstFlag = false;
    bool secondFlag = false;
};

template <class Light>
class UpdateLightCommandGeneric final : public Command
{
public:
    UpdateLightCommandGeneric(const Light& light, const Geo::GeoGuid& guid, bool firstFlag, bool secondFlag,
                              int32_t firstValue, int32_t secondValue)
        : m_Light(light), m_Guid(guid), m_FirstFlag(firstFlag), m_SecondFlag(secondFlag), m_FirstValue(firstValue),
          m_SecondValue(secondValue)
    {
    }
    void Execute(Worker& worker) override
    {
        LightUpdate update;
        update.guid = m_Guid;
        update.record = &m_Light;
        update.firstValue = m_FirstValue;
        update.secondValue = m_SecondValue;
        update.firstFlag = m_FirstFlag;
        update.secondFlag = m_SecondFlag;
        worker.UpdateLight(&update);
    }
    Command* CopyTo(void* memory) const override { return new (memory) UpdateLightCommandGeneric(*this); }
    size_t Size() const override { return sizeof(UpdateLightCommandGeneric); }
    const Light& GetLight() const { return m_Light; }

private:
    Light m_Light;
    Geo::GeoGuid m_Guid;
    bool m_FirstFlag;
    bool m_SecondFlag;
    int32_t m_FirstValue;
    int32_t m_SecondValue;
};
} // namespace Enlighten
