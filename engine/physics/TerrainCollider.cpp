/*
 * Turns a grid of 16-bit heights into a PhysX height field and makes the collider's shape from it.
 * SetHeights checks and stores the grid, drops the old field and asks for a new shape; Create then
 * builds a field if none is held and wraps it in scaled geometry. The field outlives a Cleanup, so
 * a shape can be made again without converting the samples a second time. It goes when the heights
 * change or the collider is destroyed.
 */
#include "engine/physics/TerrainCollider.h"

#include <cmath>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/transform/Transform.h"
#include "platform/physics3d/PxPhysicsAPI.h"

using namespace physx;

TORVO_IMPLEMENT_CLASS(TerrainCollider, "TerrainCollider")

TerrainCollider::~TerrainCollider()
{
    ReleaseField();
}

template <class TransferFunction> void TerrainCollider::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(TerrainCollider)

void TerrainCollider::CleanupBeforeDestroy()
{
    Super::CleanupBeforeDestroy();
    ReleaseField();
}

void TerrainCollider::ReleaseField()
{
    if (m_Field == nullptr)
        return;
    // The shape holds a reference of its own; this is the collider's.
    m_Field->release();
    // Both CleanupBeforeDestroy and the destructor come here; the null makes the second call do
    // nothing.
    m_Field = nullptr;
}

bool TerrainCollider::SetHeights(int32_t rows, int32_t columns, const std::vector<int16_t>& heights,
                                 const Vector3f& scale)
{
    const bool scaled = std::isfinite(scale.x) && std::isfinite(scale.y) && std::isfinite(scale.z) &&
                        scale.x > 0 && scale.y > 0 && scale.z > 0;
    // The order of the tests matters: rows and columns are known to be at least 2 before the
    // casts, where a negative count would become huge. A 3 x 4 grid needs exactly 12 heights.
    if (rows < 2 || columns < 2 || heights.size() != size_t(rows) * size_t(columns) || !scaled)
    {
        TORVO_ERROR_OBJ("A terrain collider needs at least 2 x 2 heights, one per sample, and positive scales",
                        GetInstanceID());
        return false;
    }
    m_Rows = rows;
    m_Columns = columns;
    m_Heights = heights;
    m_Scale = scale;
    // Must come before Create, which builds a field only when m_Field is null and would otherwise
    // reuse the old heights.
    ReleaseField();
    if (m_Shape != nullptr)
        Create(nullptr);
    else
        CreateIfNeeded();
    // True means that the grid was accepted; Create may still have refused a shape because of a
    // Rigidbody.
    return true;
}

void TerrainCollider::Create(const Rigidbody* ignore)
{
    if (m_Shape != nullptr)
        Cleanup();
    if (m_Rows < 2 || m_Columns < 2)
        return;
    if (FindNewAttachedRigidbody(ignore) != nullptr)
    {
        TORVO_ERROR_OBJ("A terrain collider cannot be moved by a Rigidbody; it makes no shape under one",
                        GetInstanceID());
        return;
    }
    PxPhysics* physics = GetPxPhysics();
    if (m_Field == nullptr && physics != nullptr)
    {
        std::vector<PxHeightFieldSample> samples(m_Heights.size());
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i].height = m_Heights[i];
        PxHeightFieldDesc desc;
        desc.nbRows = static_cast<PxU32>(m_Rows);
        desc.nbColumns = static_cast<PxU32>(m_Columns);
        desc.samples = samples.data();
        desc.sampleStride = sizeof(PxHeightFieldSample);
        m_Field = physics->createHeightField(desc);
    }
    if (m_Field == nullptr)
        return;
    // m_Scale holds (row, height, column) but the geometry takes height, row, column, hence y, x,
    // z.
    CreateShape(PxHeightFieldGeometry(m_Field, m_Scale.y, m_Scale.x, m_Scale.z), ignore);
}

void TerrainCollider::Cleanup()
{
    Super::Cleanup();
}

void TerrainCollider::CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const
{
    PoseMatrix(transform, Vector3f(0, 0, 0), Quaternionf(0, 0, 0, 1), out);
}

void RegisterTerrainColliderClassCallbacks()
{
    RegisterClassCallbacks(TerrainCollider::kClassID, &TerrainCollider::RegisterClassInfoStatic, nullptr,
                           nullptr, nullptr);
}
