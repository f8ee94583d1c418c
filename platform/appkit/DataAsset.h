#pragma once
// The application's asset catalog of data assets: one file per asset in the bundle's "DataAssets" folder,
// named as the asset. An asset is read whole when it is looked up, as the device hands its data.
#include <cstdint>
#include <memory>
#include <string>

namespace ak
{

class DataAsset
{
public:
    // The asset of this name in the main bundle's catalog, or null when there is none. Names that are
    // empty, "." or "..", or hold a separator ('/', '\\') or a zero byte never name an asset.
    static std::shared_ptr<DataAsset> Named(const std::string& name);
    // The catalog folder of the main bundle.
    static std::string CatalogFolder();

    const std::string& Name() const { return m_Name; }
    const std::string& Data() const { return m_Data; }

    DataAsset(std::string name, std::string data) : m_Name(std::move(name)), m_Data(std::move(data)) {}

private:
    std::string m_Name;
    std::string m_Data;
};

} // namespace ak
