/*
 * Lets math types be serialized by a transfer object without putting serialization code into the
 * types themselves. TransferStored wraps a value in a short-lived struct that holds only a
 * reference, and that struct's Transfer passes the components on by name. For the vectors and the
 * rectangle, a read lands directly in the original value, while the box goes through local copies
 * and is rebuilt afterwards.
 */
#pragma once
// Stored forms of the math values the sprite and renderer records keep: "Vector3f", "Vector4f", "Rectf"
// (type version 2) and "AABB" (centre and extent), each over a reference to the value it transfers.
#include "engine/core/math/AABB.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/math/Vector4.h"
#include "engine/objects/transform/RectTransform.h"

struct StoredVector3f
{
    Vector3f& v;
    static const char* GetTypeString() { return "Vector3f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
    }
};

struct StoredVector4f
{
    Vector4f& v;
    static const char* GetTypeString() { return "Vector4f"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(v.x, "x");
        transfer.Transfer(v.y, "y");
        transfer.Transfer(v.z, "z");
        transfer.Transfer(v.w, "w");
    }
};

struct StoredRectf
{
    UI::Rectf& rect;
    static const char* GetTypeString() { return "Rectf"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(rect.x, "x");
        transfer.Transfer(rect.y, "y");
        transfer.Transfer(rect.width, "width");
        transfer.Transfer(rect.height, "height");
    }
};

struct StoredAABB
{
    AABB& box;
    static const char* GetTypeString() { return "AABB"; }
    static constexpr bool MightContainPPtr() { return false; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer)
    {
        // The locals start from the current box, so a component that the transfer leaves untouched
        // keeps its old value.
        Vector3f center = box.GetCenter(), extent = box.GetExtent();
        StoredVector3f c{center}, e{extent};
        transfer.Transfer(c, "m_Center");
        transfer.Transfer(e, "m_Extent");
        // Reads have only changed the local center and extent, so without this assignment the
        // loaded box would be lost. The test is made at compile time, which requires IsReading to
        // be a static constexpr function.
        if constexpr (TransferFunction::IsReading())
            box = AABB(center, extent);
    }
};

// Transfers a value through its stored form.
template <class Stored, class TransferFunction, class Value>
void TransferStored(TransferFunction& transfer, Value& value, const char* name)
{
    Stored field{value};
    transfer.Transfer(field, name);
}
