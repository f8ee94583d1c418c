#pragma once
// Access to the managed array behind an array field or a generic-list field: for a list, its item
// array and its count, so that whole-array functions never see the list object.
#include "engine/scripting/serialization/FieldTransferPlan.h"

class ArrayFieldAccessor
{
public:
    // Opens the field of the target. A null list field of a target with data gets a new list object
    // (constructed, not yet stored); without data one list object is made and dropped.
    ArrayFieldAccessor(const ScriptDataRef& target, ScriptingFieldPtr field);

    ManagedArrayRef Get() const;
    // Writes the array into the holder; for a list also its count and the list object into the target.
    void StoreBack(const ManagedArrayRef& array);
    ScriptingClassPtr GetElementClass() const { return m_ElementClass; }
    bool IsArray() const { return m_IsArray; }

private:
    ScriptingFieldPtr m_ArrayField = nullptr;
    ScriptDataRef m_Holder;
    ScriptingClassPtr m_ElementClass = nullptr;
    bool m_IsArray = false;
    ScriptingFieldPtr m_ListField = nullptr;
    ScriptDataRef m_Owner;
};

// The element class of an array or list field's type (null when the field is neither).
ScriptingClassPtr GetArrayFieldElementClass(ScriptingFieldPtr field);
// True for one-dimensional arrays and the core library's generic list.
bool IsArrayOrList(ScriptingClassPtr klass);
