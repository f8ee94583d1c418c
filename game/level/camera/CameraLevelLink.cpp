#include "game/level/camera/CameraLevelLink.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Vector2.h"
#include "game/core/GameConstants.h"
#include "game/level/camera/TouchCameraInput.h"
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

// Sets a float field of the object by name; false when it has none.
bool SetFloatField(rt::Object* object, const char* name, float value)
{
    rt::Field* field =
        object != nullptr ? rt::ClassGetFieldFromName(rt::ObjectGetClass(object), name) : nullptr;
    if (field == nullptr || rt::FieldIsStatic(field) ||
        rt::TypeGetKind(rt::FieldGetType(field)) != static_cast<int>(rt::TypeCode::R4))
        return false;
    rt::FieldSetValue(object, field, &value);
    return true;
}

// A vector answer of the member `name`, else the vector field `fieldName`; zero with neither.
TorvoEngine::Vector3 VectorOf(rt::Object* target, const char* name, const char* fieldName)
{
    TorvoEngine::Vector3 v{};
    if (rt::Object* boxed = name != nullptr ? CallByName(target, name, 0, nullptr) : nullptr)
        return *static_cast<TorvoEngine::Vector3*>(rt::Unbox(boxed));
    rt::Field* field =
        fieldName != nullptr ? rt::ClassGetFieldFromName(rt::ObjectGetClass(target), fieldName) : nullptr;
    if (field != nullptr && !rt::FieldIsStatic(field) &&
        rt::ClassFromType(rt::FieldGetType(field)) == rt::ClassOf<TorvoEngine::Vector3>())
        rt::FieldGetValue(target, field, &v);
    return v;
}

// The camera object's path component (by type name): its camera path, else its camera tour; null
// without either.
rt::Object* PathOf(TorvoEngine::Component* camera)
{
    for (const char* name : {"CameraPath", "CameraTourPath"})
    {
        TorvoEngine::Component* path = camera->get_gameObject()->GetComponent(rt::StringNew(name));
        if (TorvoEngine::Object::op_Implicit(path))
            return path;
    }
    return nullptr;
}

// The path's points list: a camera path's `get_Points`, else a tour's `GetPath`. The points are
// managed records, so any list of them has the layout of a list of objects.
rt::List<rt::Object*>* PointsOf(rt::Object* path)
{
    if (path == nullptr)
        return nullptr;
    const char* getter = rt::ClassGetMethodFromName(rt::ObjectGetClass(path), "get_Points", 0) != nullptr
                             ? "get_Points"
                             : "GetPath";
    return reinterpret_cast<rt::List<rt::Object*>*>(CallByName(path, getter, 0, nullptr));
}

// The opening tour the level's mode offers (its field m_cameraTour, a list of tour points); null when
// the mode has none or it is too short to fly (a tour needs at least 3 points).
rt::Object* OfferedTour(TorvoEngine::MonoBehaviour* level)
{
    rt::Object* mode = CallByName(level, "get_GameModeData", 0, nullptr);
    rt::Field* field =
        mode != nullptr ? rt::ClassGetFieldFromName(rt::ObjectGetClass(mode), "m_cameraTour") : nullptr;
    if (field == nullptr || rt::FieldIsStatic(field))
        return nullptr;
    rt::Object* tour = nullptr;
    rt::FieldGetValue(mode, field, &tour);
    rt::Object* count = CallByName(tour, "get_Count", 0, nullptr);
    return count != nullptr && *static_cast<int32_t*>(rt::Unbox(count)) >= 3 ? tour : nullptr;
}

// Adds a camera tour through the offered points to the camera's object, flown in the level's preview
// duration (at least 1 s); null without the tour class.
rt::Object* BuildTourPath(TorvoEngine::MonoBehaviour* level, TorvoEngine::Component* camera,
                          rt::Object* points)
{
    rt::Class* tourClass = rt::ClassFromName(game::kGameNamespace, "CameraTourPath");
    if (tourClass == nullptr)
        return nullptr;
    rt::Object* path = camera->get_gameObject()->AddComponent(rt::ClassGetTypeObject(tourClass));
    rt::Field* field = path != nullptr ? rt::ClassGetFieldFromName(tourClass, "m_points") : nullptr;
    if (field == nullptr)
        return nullptr;
    rt::FieldSetValue(path, field, &points);
    float duration = 1.0f;
    FloatField(level, "m_previewDuration", "previewDuration", &duration);
    SetFloatField(path, "m_duration", std::max(duration, 1.0f));
    return path;
}

// A point record's position and size: a path point's x, y and size, or a tour point's m_position and
// m_zoom.
bool ReadPoint(rt::Object* record, LevelCameraPathPoint* point)
{
    LevelCameraPathPoint p{};
    if (record == nullptr)
        return false;
    if (FloatField(record, "x", "m_x", &p.x) && FloatField(record, "y", "m_y", &p.y) &&
        FloatField(record, "size", "m_size", &p.size))
    {
        *point = p;
        return true;
    }
    rt::Class* klass = rt::ObjectGetClass(record);
    rt::Field* position = rt::ClassGetFieldFromName(klass, "m_position");
    if (position == nullptr || rt::FieldIsStatic(position) ||
        rt::ClassFromType(rt::FieldGetType(position)) != rt::ClassOf<TorvoEngine::Vector2>() ||
        !FloatField(record, "m_zoom", "zoom", &p.size))
        return false;
    TorvoEngine::Vector2 at{};
    rt::FieldGetValue(record, position, &at);
    p.x = at.x;
    p.y = at.y;
    *point = p;
    return true;
}

void AppendPoint(rt::Object* points, rt::Class* pointClass, float x, float y, float size)
{
    rt::Object* point = rt::ObjectNew(pointClass);
    SetFloatField(point, "m_x", x) || SetFloatField(point, "x", x);
    SetFloatField(point, "m_y", y) || SetFloatField(point, "y", y);
    SetFloatField(point, "m_size", size) || SetFloatField(point, "size", size);
    void* params[] = {point};
    CallByName(points, "Add", 1, params);
}

// Adds the default path to the camera's object: twice the preview target (plus the level's offset,
// size half the offset's z), once the level's centre at `maxSize`, twice the build view (construction
// position plus the build view offset, size the offset's z); its duration is the level's preview
// duration, at least 1. Null without the path classes or a preview target.
rt::Object* BuildDefaultPath(TorvoEngine::MonoBehaviour* level, TorvoEngine::Component* camera, float maxSize)
{
    rt::Class* pathClass = rt::ClassFromName(game::kGameNamespace, "CameraPath");
    rt::Class* pointClass = rt::ClassFromName(game::kGameNamespace, "CameraPathPoint");
    if (pathClass == nullptr || pointClass == nullptr)
        return nullptr;
    rt::Method* find = rt::ClassGetMethodFromName(rt::ObjectGetClass(level), "FindPreviewTarget", 0);
    auto* target = find != nullptr
                       ? rt::As<TorvoEngine::Transform>(rt::RuntimeInvoke(find, nullptr, nullptr, nullptr))
                       : nullptr;
    if (!TorvoEngine::Object::op_Implicit(target))
        return nullptr;
    rt::Object* path = camera->get_gameObject()->AddComponent(rt::ClassGetTypeObject(pathClass));
    rt::List<rt::Object*>* points = path != nullptr ? PointsOf(path) : nullptr;
    if (points == nullptr)
        return nullptr;
    const TorvoEngine::Vector3 preview = target->get_position();
    const TorvoEngine::Vector3 previewOffset = VectorOf(level, "get_PreviewTargetOffset", nullptr);
    for (int i = 0; i < 2; ++i)
        AppendPoint(points, pointClass, preview.x + previewOffset.x, preview.y + previewOffset.y,
                    previewOffset.z * 0.5f);
    const LevelCameraLimits* limits = rt::As<TouchCameraInput>(camera) != nullptr
                                          ? rt::As<TouchCameraInput>(camera)->m_levelLimits
                                          : nullptr;
    if (limits != nullptr)
        AppendPoint(points, pointClass, limits->left + limits->width * 0.5f,
                    limits->top - limits->height * 0.5f, maxSize);
    const TorvoEngine::Vector3 construction =
        VectorOf(level, "get_ConstructionPosition", "m_constructionPosition");
    const TorvoEngine::Vector3 buildOffset = VectorOf(level, "get_BuildViewOffset", nullptr);
    // An offset without a view size of its own (a mode that places the build view only, as the cake race
    // does with (0, 0, 0)) shows as much as the level's own build view: its camera distance.
    float buildSize = buildOffset.z;
    if (buildSize <= 0.0f)
        buildSize = std::fabs(VectorOf(level, nullptr, "m_buildViewSetting").z);
    for (int i = 0; i < 2; ++i)
        AppendPoint(points, pointClass, construction.x + buildOffset.x, construction.y + buildOffset.y,
                    buildSize);
    float duration = 1.0f;
    FloatField(level, "m_previewDuration", "previewDuration", &duration);
    SetFloatField(path, "m_duration", std::max(duration, 1.0f));
    return path;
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
    link.preparePath = [](Level level, TorvoEngine::Component* camera, float maxSize)
    {
        rt::Object* path = PathOf(camera);
        // The tour the level's mode offers replaces the default path.
        if (rt::Object* tour = path == nullptr && level != nullptr ? OfferedTour(level) : nullptr)
            path = BuildTourPath(level, camera, tour);
        if (path == nullptr && level != nullptr)
            path = BuildDefaultPath(level, camera, maxSize);
        if (path == nullptr)
            return false;
        float duration = 0.0f;
        if (level != nullptr && FloatField(path, "m_duration", "duration", &duration))
            SetFloatField(level, "m_previewDuration", duration);
        return true;
    };
    link.pathPoint = [](TorvoEngine::Component* camera, int32_t index, LevelCameraPathPoint* point)
    {
        rt::List<rt::Object*>* points = PointsOf(PathOf(camera));
        if (points == nullptr || points->get_Count() == 0)
            return false;
        rt::Object* record =
            points->get_Item(index < 0 ? points->get_Count() - 1 : std::min(index, points->get_Count() - 1));
        return ReadPoint(record, point);
    };
    link.advancePath =
        [](TorvoEngine::Component* camera, TorvoEngine::Vector3* position, float* size, bool pressed)
    {
        rt::Object* path = PathOf(camera);
        if (path == nullptr)
            return true;
        void* params[] = {position, size, &pressed};
        if (rt::ClassGetMethodFromName(rt::ObjectGetClass(path), "Advance", 3) != nullptr)
            CallByName(path, "Advance", 3, params);
        else
            CallByName(path, "Advance", 2, params);
        rt::Object* finished = CallByName(path, "get_IsFinished", 0, nullptr);
        return finished != nullptr && *static_cast<bool*>(rt::Unbox(finished));
    };
    return link;
}

CameraLevelLink& CameraLevelLink::Get()
{
    static CameraLevelLink byName = ByName();
    return s_link != nullptr ? *s_link : byName;
}

namespace
{
rt::Field* LevelCameraField()
{
    rt::Class* klass = rt::ClassFromName(game::kGameNamespace, "LevelCameraLink");
    rt::Field* field = klass != nullptr ? rt::ClassGetFieldFromName(klass, "s_controller") : nullptr;
    return field != nullptr && rt::FieldIsStatic(field) ? field : nullptr;
}
} // namespace

void CameraLevelLink::RegisterCamera(TorvoEngine::MonoBehaviour* camera)
{
    if (rt::Field* field = LevelCameraField())
        rt::FieldSetStaticValue(field, &camera);
}

void CameraLevelLink::UnregisterCamera(TorvoEngine::MonoBehaviour* camera)
{
    rt::Field* field = LevelCameraField();
    if (field == nullptr)
        return;
    rt::Object* current = nullptr;
    rt::FieldGetStaticValue(field, &current);
    if (current == camera)
    {
        current = nullptr;
        rt::FieldSetStaticValue(field, &current);
    }
}
