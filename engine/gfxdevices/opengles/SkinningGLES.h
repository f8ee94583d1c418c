#pragma once
// GPU skinning on the OpenGL ES device through transform feedback: the skin pose buffer of one skinned
// object, the three ways its bone rows reach the skinning program (a uniform array, a uniform buffer, a
// float texture), the generated skinning programs and their cache key.
//
// Bone rows: each bone is 12 floats, the first three rows of its 4x4 matrix; a pose of capacity n is n times
// 12 floats, bone after bone.
#include "engine/gfx/GfxDeviceTypes.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DataBufferGLES;
class FunctionTableGLES;
struct DeviceCapsGLES;
struct DeviceStateGLES;

// Bone-upload method kinds; the kind is part of the skinning program's key.
enum SkinMethodKindGLES : int32_t
{
    kSkinMethodUniforms = 0,
    kSkinMethodUniformBuffer = 1,
    kSkinMethodTexture = 2,
};

class TFMethod
{
public:
    explicit TFMethod(int32_t kind) : m_Kind(kind) {}
    virtual ~TFMethod() = default;
    // Storage for that many floats.
    virtual float* BeginWrite(size_t count) = 0;
    // Makes the written rows available to GL.
    virtual void EndWrite() = 0;
    // Binds the bones for the next skinning draw.
    virtual void Bind(int32_t location) = 0;
    virtual void Unbind() = 0;
    virtual bool CanHold(int32_t capacity) const = 0;
    int32_t Kind() const { return m_Kind; }

protected:
    int32_t m_Kind;
};

// Ten vectors stay free for the program's other uniforms and each bone takes three.
bool UniformMethodCanHoldGLES(const DeviceCapsGLES& caps, int32_t capacity);
// 48 bytes per bone in one uniform block.
bool UniformBufferMethodCanHoldGLES(const DeviceCapsGLES& caps, int32_t capacity);
// The method a new pose of that capacity gets: uniforms, else a uniform buffer, else a texture.
int32_t ChooseSkinMethodKindGLES(const DeviceCapsGLES& caps, int32_t capacity);

class UniformTFMethod : public TFMethod
{
public:
    explicit UniformTFMethod(FunctionTableGLES& api) : TFMethod(kSkinMethodUniforms), m_Api(api) {}
    float* BeginWrite(size_t count) override;
    void EndWrite() override {}
    void Bind(int32_t location) override;
    void Unbind() override {}
    bool CanHold(int32_t capacity) const override;
    size_t ValueCount() const { return m_Values.size(); }

private:
    FunctionTableGLES& m_Api;
    std::vector<float> m_Values;
};

class UniformBufferTFMethod : public TFMethod
{
public:
    explicit UniformBufferTFMethod(FunctionTableGLES& api) : TFMethod(kSkinMethodUniformBuffer), m_Api(api) {}
    ~UniformBufferTFMethod() override;
    float* BeginWrite(size_t count) override;
    void EndWrite() override;
    void Bind(int32_t location) override;
    void Unbind() override;
    bool CanHold(int32_t capacity) const override;

private:
    FunctionTableGLES& m_Api;
    DataBufferGLES* m_Buffer = nullptr;
};

class TextureTFMethod : public TFMethod
{
public:
    TextureTFMethod(FunctionTableGLES& api, DeviceStateGLES& state);
    ~TextureTFMethod() override;
    float* BeginWrite(size_t count) override;
    void EndWrite() override;
    void Bind(int32_t location) override;
    void Unbind() override;
    bool CanHold(int32_t capacity) const override;
    int32_t Current() const { return m_Current; }
    uint32_t Texture(int32_t index) const { return m_Textures[index]; }
    uint32_t Height(int32_t index) const { return m_Heights[index]; }
    size_t ValueCount() const { return m_Values.size(); }

private:
    FunctionTableGLES& m_Api;
    DeviceStateGLES& m_State;
    std::vector<float> m_Values;
    uint32_t m_Textures[3] = {};
    int32_t m_Current = 0;
    uint64_t m_BoneCount = 0;
    uint32_t m_Heights[3] = {};
};

class TransformFeedbackSkinPoseBuffer : public GPUSkinPoseBuffer
{
public:
    int32_t GetBoneCapacity() const { return m_BoneCapacity; }
    TFMethod* Method() const { return m_Method.get(); }

private:
    friend class GfxDeviceGLES;
    int32_t m_BoneCapacity = 0;
    std::unique_ptr<TFMethod> m_Method;
};

// The skinning program's cache key: bones per vertex, channel flags, capacity and method kind. 64 bits: the
// capacity term alone passes 32 bits from capacity 128.
inline uint64_t SkinProgramKeyGLES(int32_t bonesPerVertex, uint32_t flags, int32_t capacity, int32_t kind)
{
    return (uint64_t)(uint32_t)bonesPerVertex * 65536ull + flags +
           (uint64_t)(uint32_t)capacity * 33554432ull + (uint64_t)(uint32_t)kind * 524288ull;
}

// The generated skinning shaders: "300 es" forms on ES, "150" forms elsewhere. The segments say what the
// program captures, in order (GetSkinStreamSegments).
std::string SkinFragmentShaderSourceGLES(bool es);
std::string SkinVertexShaderSourceGLES(int32_t capacity, int32_t kind, int32_t bonesPerVertex, uint32_t flags,
                                       bool es, const std::vector<SkinStreamSegment>& segments);
