// Metadata-only attribute classes of the library: their constructors store their arguments.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"

namespace TorvoEngine
{
struct ComponentMenuAttribute : rt::Attribute
{
    rt::String* m_Menu;
    int32_t m_Order;
    void Ctor(rt::String* menuName) { m_Menu = menuName; }
    void Ctor(rt::String* menuName, int32_t order)
    {
        m_Menu = menuName;
        m_Order = order;
    }
    rt::String* get_componentMenu() { return m_Menu; }
    int32_t get_componentOrder() { return m_Order; }
};

struct AssetMenuAttribute : rt::Attribute
{
    rt::String* m_MenuName;
    rt::String* m_FileName;
    int32_t m_Order;
    void Ctor() {}
    rt::String* get_menuName() { return m_MenuName; }
    void set_menuName(rt::String* v) { m_MenuName = v; }
    rt::String* get_fileName() { return m_FileName; }
    void set_fileName(rt::String* v) { m_FileName = v; }
    int32_t get_order() { return m_Order; }
    void set_order(int32_t v) { m_Order = v; }
};

struct MultiLineTextAttribute : rt::Attribute
{
    int32_t minLines;
    int32_t maxLines;
    void Ctor(int32_t minimum, int32_t maximum)
    {
        minLines = minimum;
        maxLines = maximum;
    }
};

// Marks a static method the engine runs at start-up; the load type tells when (0 by default).
struct StartupMethodAttribute : rt::Attribute
{
    int32_t m_LoadType;
    void Ctor() { m_LoadType = 0; }
    void Ctor(int32_t loadType) { m_LoadType = loadType; }
    int32_t get_loadType() { return m_LoadType; }
    void set_loadType(int32_t v) { m_LoadType = v; }
};

// Holds one rule text: from an enumeration value its text form, or a string as it is.
struct RuleTextAttribute : rt::Attribute
{
    rt::String* m_Text;
    void Ctor(rt::Object* value) { m_Text = rt::ObjectToString(value); }
    void Ctor(rt::String* text) { m_Text = text; }
    rt::String* ToString() { return m_Text; }
};

// Serialization markers: a private field carrying SerializeField is saved, as is every field of a class
// carrying SerializePrivateVariables; FormerlySerializedAsAttribute names the field's earlier name.
struct SerializeField : rt::Attribute
{
};
struct SerializePrivateVariables : rt::Attribute
{
};
struct FormerlySerializedAsAttribute : rt::Attribute
{
    rt::String* m_oldName;
    void Ctor(rt::String* oldName) { m_oldName = oldName; }
    rt::String* get_oldName() { return m_oldName; }
};

// Implemented by script classes that want a call before their fields are saved and after they are read.
struct ISerializationCallbackReceiver : rt::Object
{
};

// A state machine behaviour class carrying this is shared by every animator instead of copied per animator.
struct SharedBetweenAnimatorsAttribute : rt::Attribute
{
};

// Marks an assembly as an editor assembly; the player never loads such assemblies' components.
struct AssemblyIsEditorAssembly : rt::Attribute
{
};

void RegisterAttributeClasses(rt::Image* image);
} // namespace TorvoEngine
