#pragma once
// ThreadedDisplayList: a recorded run of device commands (ending with 10117) that the worker replays in
// place. Values that change from call to call are noted in five patch tables; every call resolves them and
// either sends them after a short call command (10116) or, when the main thread owns the device, writes
// them into the bytes and plays the list at once.
#include <cstdint>
#include <vector>

#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDevice.h"

class GfxDeviceClient;
class ShaderPropertySheet;

enum DisplayListValueKind : int32_t
{
    kDisplayListFloat = 0,
    kDisplayListVector = 1,
    kDisplayListMatrix = 2,
    kDisplayListTexture = 3,
    kDisplayListInteger = 4,
    kDisplayListKindCount = 5
};
// Bytes of one element of a kind in a call's value block.
int32_t DisplayListElementSize(int32_t kind);

struct DisplayListPatch
{
    int32_t index = -1;
    // A name whose two top bits are not both 0 and that is not -1 names a built-in value (low 30 bits).
    int32_t name = -1;
    uint64_t offset = 0; // where the value lies in the recorded bytes
    uint16_t count = 1;
    int16_t bindingFirst = 0;
    int16_t bindingSecond = 0;
};

// What a recording context gathers beside its stream (the client's RecordingContext holds one).
struct DisplayListRecordingState
{
    std::vector<DisplayListPatch> patches[kDisplayListKindCount];
    uint64_t totals[kDisplayListKindCount] = {};
    bool discardRecording = false;
    bool shadersSet = false;
    bool stageActive[kShaderStageCount] = {};
    int32_t stencilRefBits = 0;
    // Lists called while this one recorded: the outer list keeps one reference of each until it dies.
    std::vector<class ThreadedDisplayList*> calledLists;

    void Reset();
    // Appends a patch and adds its element count to the kind's total.
    void AddPatch(int32_t kind, const DisplayListPatch& patch);
    // Notes a patch for every float, vector and matrix value, buffer handle and texture slot (its texture
    // ID and dimension) of a sheet written in its flat form at `flatOffset` of the recorded bytes, so each
    // call writes the call's values there.
    void AddSheetPatches(const ShaderPropertySheet& sheet, uint64_t flatOffset);
};

class ThreadedDisplayList : public ThreadSharedObject
{
public:
    ThreadedDisplayList(const void* data, int32_t size, DisplayListRecordingState& state);
    ~ThreadedDisplayList();

    // Replays the list with the current values through the client: built-in values from the device, the
    // others from the call's sheet. Without a sheet the values from a sheet stay as last written.
    void Call(GfxDeviceClient& client, const ShaderPropertySheet* sheet = nullptr);

    uint8_t* GetData() { return m_Data; }
    int32_t GetSize() const { return m_Size; }
    const std::vector<DisplayListPatch>& GetPatches(int32_t kind) const { return m_Patches[kind]; }
    uint64_t GetTotal(int32_t kind) const { return m_Totals[kind]; }
    // Bytes of the value block of a kind in a call.
    uint64_t GetValueBytes(int32_t kind) const;
    bool GetShadersSet() const { return m_ShadersSet; }
    const bool* GetStageActive() const { return m_StageActive; }
    int32_t GetStencilRefBits() const { return m_StencilRefBits; }

    // Resolves every patch of a kind, in table order, into `out` (the call's value block).
    void ResolveValues(const GfxDevice& device, int32_t kind, uint8_t* out,
                       const ShaderPropertySheet* sheet = nullptr) const;
    // Copies a call's value block of a kind into the recorded bytes, patch by patch.
    void ApplyValues(int32_t kind, const uint8_t* values);

    void AddRef() { ThreadSharedObject::AddRef(); }
    void Release() { ThreadSharedObject::Release(kMemGfxDevice); }

private:
    uint8_t* m_Data = nullptr;
    int32_t m_Size = 0;
    std::vector<DisplayListPatch> m_Patches[kDisplayListKindCount];
    uint64_t m_Totals[kDisplayListKindCount] = {};
    bool m_ShadersSet = false;
    bool m_StageActive[kShaderStageCount] = {};
    int32_t m_StencilRefBits = 0;
    std::vector<ThreadedDisplayList*> m_CalledLists;
};

// Allocates a list with the graphics-device label (its Release frees it).
ThreadedDisplayList* CreateThreadedDisplayList(const void* data, int32_t size,
                                               DisplayListRecordingState& state);
