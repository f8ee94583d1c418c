#pragma once
// Motion: the abstract base of what an animator state can play. It keeps the links to the objects that
// use it (controllers, playables), through which they hear that it changed or is going away.
#include "engine/core/math/Vector3.h"
#include "engine/objects/DependentList.h"
#include "engine/objects/NamedObject.h"

class Motion : public NamedObject
{
    TORVO_DECLARE_CLASS(Motion, NamedObject, 207)

public:
    Motion(MemoryLabel label, CreationRegistration mode) : NamedObject(label, mode), m_DependencyLinks(this)
    {
    }
    ~Motion() override {}

    // Dissolves every dependency link.
    void CleanupBeforeDestroy() override;

    virtual float GetDuration() = 0;
    virtual float GetAverageAngularSpeed() = 0;
    virtual Vector3f GetAverageSpeed() = 0;
    virtual float GetApparentSpeed() = 0;
    virtual bool IsHumanMotion() = 0;
    virtual bool IsLooping() = 0;
    virtual bool IsLegacy() = 0;
    // Links a dependent's list with this motion's, both ways.
    virtual void AddDependent(DependentList& dependent);

    int32_t GetDependentCount() const { return m_DependencyLinks.GetCount(); }

protected:
    // Delivers a message without argument to every dependent, from the last link to the first.
    void SendToDependents(const EngineMessage& message);

    DependentList m_DependencyLinks;
};
