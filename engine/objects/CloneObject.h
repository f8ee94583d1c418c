#pragma once
// Cloning objects: a game object (or a component of one) is cloned with its whole transform subtree,
// any other object alone. State is copied through an in-memory stream and references into the cloned
// set are redirected to the clones.
#include <cstdint>
#include <utility>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/serialize/GenerateIDFunctor.h"

class Object;
class Transform;
struct Vector3f;
struct Quaternionf;

// (source instance ID, clone instance ID), sorted by source before use.
typedef dynamic_array<std::pair<int32_t, int32_t>> TempRemapTable;

class RemapFunctorTempRemapTable : public GenerateIDFunctor
{
public:
    explicit RemapFunctorTempRemapTable(const TempRemapTable& table) : m_Table(table) {}
    int32_t GenerateInstanceID(int32_t instanceID, TransferMetaFlags metaFlags) override;

private:
    const TempRemapTable& m_Table;
};

Object* CloneObject(Object& source);
Object* CloneObjectWithParent(Object& source, Transform& parent, bool keepWorldPose);
Object* InstantiateObject(Object& source, const Vector3f& position, const Quaternionf& rotation);
Object* InstantiateObjectWithParent(Object& source, Transform& parent, const Vector3f& position,
                                    const Quaternionf& rotation);

Object* CloneObjectImpl(Object& source, Transform* parent, TempRemapTable& table);
Object* InstantiateObjectImpl(Object& source, Transform* parent, const Vector3f& position,
                              const Quaternionf& rotation, TempRemapTable& table);
void CloneAwake(TempRemapTable& table);
Object* CloneSingleObject(Object& source);
