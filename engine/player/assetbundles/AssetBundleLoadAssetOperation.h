#pragma once
// The operation of an asset load from a bundle: the names of the assets it loads and the script type that
// was asked for. The objects come from the bundle's container, so the load is complete once it exists;
// its results are the loaded objects of that type, read again from the bundle on each request.
#include <string>
#include <vector>

#include "engine/core/utilities/DynamicArray.h"
#include "engine/player/AsyncOperation.h"

class AssetBundle;
class Object;
typedef struct ScriptingClass* ScriptingClassPtr;

class AssetBundleLoadAssetOperation : public AsyncOperation
{
public:
    // Operations are allocated with the "File" label and start with the owner's one reference.
    static AssetBundleLoadAssetOperation* Create(AssetBundle& bundle, std::vector<std::string> assetNames,
                                                 ScriptingClassPtr type);

    bool IsDone() override { return true; }
    float GetProgress() override { return 1.0f; }

    // The loaded objects whose script class is the asked type or derives from it, name by name in the
    // operation's order; with firstOnly only the first such object. Nothing once the bundle is gone.
    void GetLoadedAssets(dynamic_array<Object*>& out, bool firstOnly);

private:
    AssetBundleLoadAssetOperation(AssetBundle& bundle, std::vector<std::string> assetNames, ScriptingClassPtr type);

    int32_t m_AssetBundle;
    std::vector<std::string> m_AssetNames;
    ScriptingClassPtr m_Type;
};
