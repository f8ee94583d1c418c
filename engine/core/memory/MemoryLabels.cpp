// Names of the built-in memory labels, indexed by label.
#include "engine/core/memory/MemoryLabels.h"

namespace
{
// Label 105 has no name of its own.
const char* const kMemoryLabelNames[kMemLabelCount] = {
    "TempLabels",             // 0
    "TempAlloc",              // 1
    "TempJobAlloc",           // 2
    "TempOverflow",           // 3
    "RegularLabels",          // 4
    "Default",                // 5
    "Permanent",              // 6
    "Log",                    // 7
    "NewDelete",              // 8
    "MallocFree",             // 9
    "Thread",                 // 10
    "PVS",                    // 11
    "Manager",                // 12
    "DynamicGeometry",        // 13
    "VertexData",             // 14
    "ImmediateGeometry",      // 15
    "Geometry",               // 16
    "BatchedGeometry",        // 17
    "Particles",              // 18
    "Texture",                // 19
    "Shader",                 // 20
    "Material",               // 21
    "TextureCache",           // 22
    "GfxDevice",              // 23
    "GfxThread",              // 24
    "Animation",              // 25
    "Audio",                  // 26
    "AudioData",              // 27
    "AudioProcessing",        // 28
    "AudioTemp",              // 29
    "FMOD",                   // 30
    "FMODStream",             // 31
    "FMODSample",             // 32
    "FMODExtraDSP",           // 33
    "Font",                   // 34
    "Physics",                // 35
    "Physics2D",              // 36
    "Serialization",          // 37
    "Input",                  // 38
    "IO",                     // 39
    "IO2",                    // 40
    "ThreadStack",            // 41
    "JobScheduler",           // 42
    "TextAsset",              // 43
    "GarbageCollector",       // 44
    "GLib",                   // 45
    "GLibImage",              // 46
    "Mono",                   // 47
    "MonoCode",               // 48
    "ScriptingNativeRuntime", // 49
    "BaseObject",             // 50
    "Resource",               // 51
    "Renderer",               // 52
    "Transform",              // 53
    "File",                   // 54
    "Network",                // 55
    "WebCam",                 // 56
    "Profiler",               // 57
    "MemoryProfiler",         // 58
    "MemoryProfilerString",   // 59
    "Culling",                // 60
    "Skinning",               // 61
    "Terrain",                // 62
    "TerrainPhysics",         // 63
    "Shadow",                 // 64
    "STL",                    // 65
    "String",                 // 66
    "StaticString",           // 67
    "DynamicArray",           // 68
    "UTF16String",            // 69
    "Utility",                // 70
    "Curl",                   // 71
    "PoolAlloc",              // 72
    "AI",                     // 73
    "AssetServerCache",       // 74
    "TypeTree",               // 75
    "ScriptManager",          // 76
    "Substance",              // 77
    "Sprites",                // 78
    "GI",                     // 79
    "Tnet",                   // 80
    "ClusterRenderer",        // 81
    "ClusterInput",           // 82
    "Director",               // 83
    "GPUMemory",              // 84
    "CloudService",           // 85
    "WebRequest",             // 86
    "VR",                     // 87
    "SceneManager",           // 88
    "MessageLoop",            // 89
    "LazyScriptCache",        // 90
    "Speech",                 // 91
    "EditorGui",              // 92
    "EditorUtility",          // 93
    "VersionControl",         // 94
    "UndoBuffer",             // 95
    "Undo",                   // 96
    "AssetDatabase",          // 97
    "StreamingManager",       // 98
    "PreviewImage",           // 99
    "AssetImporter",          // 100
    "RestService",            // 101
    "FBXImporter",            // 102
    "EditorGi",               // 103
    "Yaml",                   // 104
    "Reserved",               // 105
    "CADImporter",            // 106
    "TorvoConnect",           // 107
    "WebViewCallback",        // 108
    "Collab",                 // 109
    "PS3VideoMemory",         // 110
    "PS3RingBuffers",         // 111
    "PS3RSXBuffers",          // 112
    "PS3DelayedRelease",      // 113
    "PSP2GXMBuffers",         // 114
    "PSP2GXMVertexData",      // 115
    "PS4ShaderUcode",         // 116
    "WinRTTLS",               // 117
    "XboxOneGpuMemory",       // 118
    "GIS",                    // 119
    "WiiUMP4",                // 120
    "CafeOSDynLoad",          // 121
    "InvalidAlloc",           // 122
    "SketchUp",               // 123
    "EditorMetric",           // 124
    "SpatialMapping",         // 125
};
} // namespace

const char* GetMemoryLabelName(MemoryLabel label)
{
    if (label < 0 || label >= kMemLabelCount)
        return "Custom";
    return kMemoryLabelNames[label];
}
