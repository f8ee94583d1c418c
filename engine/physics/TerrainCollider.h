#pragma once
// The terrain collider (class 154): a height field of rows x columns 16-bit samples on a static actor of
// its own, sample (0, 0) at the game object's position, row r and column c at (r x rowScale, height x
// heightScale, c x columnScale) in its rotation's frame. Terrain never moves with a body: under a
// Rigidbody the collider refuses to make its shape.
#include <cstdint>
#include <vector>

#include "engine/physics/Collider.h"

namespace physx
{
class PxHeightField;
}

class TerrainCollider : public Collider
{
    TORVO_DECLARE_CLASS(TerrainCollider, Collider, 154)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    TerrainCollider(MemoryLabel label, CreationRegistration mode) : Collider(label, mode) {}
    ~TerrainCollider() override;
    void CleanupBeforeDestroy() override;
    bool SupportsTrigger() const override { return false; }
    void Create(const Rigidbody* ignore) override;
    void ScaleChanged() override {}
    void Cleanup() override;
    void CalculateShapeWorldMatrix(const Transform& transform, Matrix4x4f& out) const override;

    // The grid (heights row by row) and its scales; at least 2 x 2 samples. A live shape is made again.
    bool SetHeights(int32_t rows, int32_t columns, const std::vector<int16_t>& heights,
                    const Vector3f& scale);
    int32_t GetRows() const { return m_Rows; }
    int32_t GetColumns() const { return m_Columns; }
    // (rowScale, heightScale, columnScale).
    Vector3f GetScale() const { return m_Scale; }

private:
    void ReleaseField();

    int32_t m_Rows = 0;
    int32_t m_Columns = 0;
    std::vector<int16_t> m_Heights;
    Vector3f m_Scale{1, 1, 1};
    physx::PxHeightField* m_Field = nullptr;
};

void RegisterTerrainColliderClassCallbacks();
