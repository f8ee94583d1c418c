#include "game/level/camera/CameraLevelLink.h"

#include "engine/scripting/api/core/Behaviour.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"

namespace
{
// The member `name` of the object's class with `count` parameters, called; null when the class has no
// such member or the member answers nothing. Exceptions of the member propagate.
rt::Object* CallByName(rt::Object* target, const char* name, int count, void** params)
{
    if (target == nullptr)
        return nullptr;
    rt::Method* method = rt::ClassGetMethodFromName(rt::ObjectGetClass(target), name, count);
    return method != nullptr ? rt::RuntimeInvoke(method, target, params, nullptr) : nullptr;
}

// A float field of the object by one of two names; false when it has neither.
bool FloatField(rt::Object* object, const char* name, const char* fieldName, float* out)
{
    rt::Class* klass = rt::ObjectGetClass(object);
    rt::Field* field = rt::ClassGetFieldFromName(klass, name);
    if (field == nullptr)
        field = rt::ClassGetFieldFromName(klass, fieldName);
    if (field == nullptr || rt::FieldIsStatic(field) ||
        rt::TypeGetKind(rt::FieldGetType(field)) != static_cast<int>(rt::TypeCode::R4))
        return false;
    rt::FieldGetValue(object, field, out);
    return true;
}

// The level's limits object: a LevelCameraLimits, or any record with the four float fields by their
// names (with or without the field prefix); null for anything else.
LevelCameraLimits* LimitsOf(rt::Object* object)
{
    if (object == nullptr)
        return nullptr;
    if (auto* limits = rt::As<LevelCameraLimits>(object))
        return limits;
    float left = 0.0f, top = 0.0f, width = 0.0f, height = 0.0f;
    if (FloatField(object, "left", "m_left", &left) && FloatField(object, "top", "m_top", &top) &&
        FloatField(object, "width", "m_width", &width) && FloatField(object, "height", "m_height", &height))
        return LevelCameraLimits::Make(left, top, width, height);
    return nullptr;
}

// An int or int-based enum answer.
int32_t IntOf(rt::Object* boxed, int32_t fallback)
{
    return boxed != nullptr ? *static_cast<int32_t*>(rt::Unbox(boxed)) : fallback;
}
} // namespace

CameraLevelLink CameraLevelLink::ByName()
{
    CameraLevelLink link;
    link.gameState = [](Level level) { return IntOf(CallByName(level, "get_GameState", 0, nullptr), 1); };
    link.setGameState = [](Level level, int32_t state)
    {
        void* params[] = {&state};
        CallByName(level, "SetGameState", 1, params);
    };
    link.cameraLimits = [](Level level)
    { return LimitsOf(CallByName(level, "get_CameraLimits", 0, nullptr)); };
    link.runningContraption = [](Level level)
    { return rt::As<Contraption>(CallByName(level, "get_ContraptionRunning", 0, nullptr)); };
    link.isBuildDragging = [](Level level)
    {
        rt::Object* controller = CallByName(level, "get_BuildModeController", 0, nullptr);
        rt::Object* dragging = CallByName(controller, "IsDragging", 0, nullptr);
        return dragging != nullptr && *static_cast<bool*>(rt::Unbox(dragging));
    };
    link.previewFinished = [](Level level) { CallByName(level, "OnPreviewFinished", 0, nullptr); };
    return link;
}

CameraLevelLink& CameraLevelLink::Get()
{
    static CameraLevelLink byName = ByName();
    return s_link != nullptr ? *s_link : byName;
}
