#pragma once
// NamedObject: the base of assets, which carry a name saved with them. The name is a shared,
// reference-counted text that costs no allocation when it is one of the common strings.
#include "engine/core/utilities/SharedConstantStrings.h"
// EditorExtension lives in Component.h, which needs GameObject complete.
#include "engine/objects/GameObject.h"

class NamedObject : public EditorExtension
{
    TORVO_DECLARE_CLASS(NamedObject, EditorExtension, 130)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    NamedObject(MemoryLabel label, CreationRegistration mode);
    ~NamedObject() override {}

    const char* GetName() const override { return m_Name.c_str(); }
    // Equal texts change nothing; otherwise the text is stored under the object's own label.
    void SetName(const char* name) override;

    const RefCountedString& GetNameString() const { return m_Name; }

protected:
    RefCountedString m_Name;
};

// Hands the named-object class to the class registry (after EditorExtension's).
void RegisterNamedObjectClassCallbacks();
