// The stencil material cache on the engine's materials: pass-through cases, shared and counted copies,
// the settings written into a copy, the alpha-clip rule, and a shader without the stencil properties.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/objects/DestroyObject.h"
#include "engine/objects/tests/support/LogCapture.h"
#include "engine/player/bindings/tests/BindingsTestSupport.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/ui/Canvas.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"
#include "engine/ui/guisystem/core/StencilMaterialCache.h"
#include "engine/ui/guisystem/tests/StencilShaderSupport.h"

namespace guisystem_stencil_tests
{
namespace TE = TorvoEngine;
using guisystem::ColorWriteMask;
using guisystem::CompareFunction;
using guisystem::StencilMaterialCache;
using guisystem::StencilOp;

// TearDown runs before the members are destroyed, so copies awaiting destruction go in the extra
// frame while the base material and its shader still exist.
class StencilMaterials : public testing::Test
{
protected:
    void TearDown() override
    {
        bindtest::RunFrame(); // deferred destruction of returned copies
    }
    static ::Material* Native(TE::Material* m) { return guisystem_tests::StencilledMaterial::Native(m); }
    static float Read(TE::Material* m, const char* property)
    {
        return guisystem_tests::StencilledMaterial::Read(m, property);
    }
    // The cache's list is shared by the whole process. The tests therefore compare with a count
    // taken at their start instead of expecting fixed totals.
    static int32_t Entries() { return StencilMaterialCache::Entries()->get_Count(); }

    rt::Frame m_frame;
    guisystem_tests::StencilledMaterial m_stencilled;
    // Must stay declared after m_stencilled: members are initialised in declaration order, and
    // this one calls Get() on it.
    TE::Material* m_base = m_stencilled.Get();
};

TEST_F(StencilMaterials, NothingToChangeOrNothingToCopyPassesTheBaseThrough)
{
    const int32_t before = Entries();
    // Stencil 0 with Keep, Always and a full colour mask would change nothing, so the base itself
    // comes back and no entry is made.
    EXPECT_EQ(StencilMaterialCache::Acquire(m_base, 0, StencilOp::Keep, CompareFunction::Always, ColorWriteMask::All),
              m_base);
    EXPECT_EQ(StencilMaterialCache::Acquire(nullptr, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All),
              nullptr);
    EXPECT_EQ(Entries(), before);
    StencilMaterialCache::Return(m_base); // passed through: no effect
    StencilMaterialCache::Return(nullptr);
    EXPECT_EQ(Entries(), before);

    TE::Material* colourless =
        StencilMaterialCache::Acquire(m_base, 0, StencilOp::Keep, CompareFunction::Always, static_cast<ColorWriteMask>(0));
    EXPECT_NE(colourless, m_base) << "stencil 0 with colour mask 0 still needs a copy";
    EXPECT_EQ(Read(colourless, "_ColorMask"), 0.0f);
    StencilMaterialCache::Return(colourless);
    EXPECT_EQ(Entries(), before);
}

TEST_F(StencilMaterials, EqualRequestsShareOneCountedCopy)
{
    const int32_t before = Entries();
    // The last two arguments are the read mask and the write mask, here 1 and 0, as the values
    // read back from the copy further down show.
    TE::Material* a =
        StencilMaterialCache::Acquire(m_base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 0);
    TE::Material* b =
        StencilMaterialCache::Acquire(m_base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 0);
    EXPECT_EQ(a, b);
    EXPECT_EQ(Entries(), before + 1);
    // Differs from the first request in the write mask alone, which is enough for a second entry;
    // the list now stands at before + 2.
    TE::Material* other =
        StencilMaterialCache::Acquire(m_base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 1);
    EXPECT_NE(other, a) << "a different write mask is a different copy";

    // The settings are written as the numbers of their enumerators, held as floats because the
    // shader declares these properties as Float: Keep is 0, Equal is 3 and the full colour mask is
    // 15.
    EXPECT_EQ(Read(a, "_Stencil"), 1.0f);
    EXPECT_EQ(Read(a, "_StencilOp"), 0.0f);
    EXPECT_EQ(Read(a, "_StencilComp"), 3.0f);
    EXPECT_EQ(Read(a, "_StencilReadMask"), 1.0f);
    EXPECT_EQ(Read(a, "_StencilWriteMask"), 0.0f);
    EXPECT_EQ(Read(a, "_ColorMask"), 15.0f);
    // The copy's name carries the base's name in brackets; the fixture named the base "Base" for
    // this check.
    EXPECT_NE(rt::StringToUtf8(a->get_name()).find("(Base)"), std::string::npos);
    EXPECT_EQ(static_cast<int32_t>(a->get_hideFlags()), 61);

    // a and b are the same pointer with two users counted, so the first return must leave both the
    // object and its entry in place.
    StencilMaterialCache::Return(a);
    EXPECT_FALSE(TE::Object::op_Equality(b, nullptr)) << "one user is left";
    EXPECT_EQ(Entries(), before + 2);
    StencilMaterialCache::Return(b);
    // The entry leaves the list at the last return, before the object itself is destroyed.
    EXPECT_EQ(Entries(), before + 1);
    // Destruction of the copy is deferred to the frame, so the check for a dead object has to come
    // after it.
    bindtest::RunFrame();
    // The pointer a is still not null here; the engine's equality reports a destroyed object as
    // equal to null.
    EXPECT_TRUE(TE::Object::op_Equality(a, nullptr)) << "the last return destroys the copy";
    StencilMaterialCache::Return(a); // once too often: nothing
    EXPECT_EQ(Entries(), before + 1);
    TE::Material* again =
        StencilMaterialCache::Acquire(m_base, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All, 1, 0);
    // The same request after the last return must build a new copy and not hand out the destroyed
    // one.
    EXPECT_NE(again, a);
    StencilMaterialCache::Return(again);
    StencilMaterialCache::Return(other);
    EXPECT_EQ(Entries(), before);
}

TEST_F(StencilMaterials, AlphaClipNeedsAnOperationAndAWriteMask)
{
    struct Case
    {
        StencilOp operation;
        int32_t writeMask;
        bool alphaClip;
    };
    // The first case has both an operation other than Keep and a write mask above 0; each of the
    // other two takes one of them away. The keyword must be on in the first case and off in the
    // rest.
    for (const Case& c : {Case{StencilOp::Replace, 255, true}, Case{StencilOp::Keep, 255, false},
                          Case{StencilOp::Replace, 0, false}})
    {
        TE::Material* copy = StencilMaterialCache::Acquire(m_base, 1, c.operation, CompareFunction::Always,
                                                           ColorWriteMask::All, 255, c.writeMask);
        // The keywords come back as one string, so the test searches it for the clip keyword and
        // leaves other keywords free to be there.
        const std::string keywords = Native(copy)->GetShaderKeywords();
        EXPECT_EQ(keywords.find(StencilMaterialCache::kAlphaClipKeyword) != std::string::npos, c.alphaClip)
            << static_cast<int>(c.operation) << " " << c.writeMask << " [" << keywords << "]";
        // Returned inside the loop, so no case leaves an entry behind for the next.
        StencilMaterialCache::Return(copy);
    }
}

TEST_F(StencilMaterials, AShaderWithoutStencilPropertiesIsWarnedAboutAndNotCopied)
{
    TE::Material* plain = TE::Canvas::GetDefaultCanvasMaterial(); // the error shader here
    const int32_t before = Entries();
    // The capture has to be in place before Acquire, which logs the warning during the call.
    objects_test::LogCapture log;
    EXPECT_EQ(StencilMaterialCache::Acquire(plain, 1, StencilOp::Keep, CompareFunction::Equal, ColorWriteMask::All),
              plain);
    bindtest::RunFrame();
    // Counted after a frame has run, so the warning must not be repeated in that frame either.
    EXPECT_EQ(log.Count("has no _Stencil property"), 1u);
    EXPECT_EQ(Entries(), before);
}
} // namespace guisystem_stencil_tests
