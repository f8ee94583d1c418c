#include "platform/appkit/DataAsset.h"

#include <cstdio>

#include "platform/appkit/Facts.h"

namespace ak
{

std::string DataAsset::CatalogFolder()
{
    return Bundle::Main().BundlePath() + "/DataAssets";
}

std::shared_ptr<DataAsset> DataAsset::Named(const std::string& name)
{
    if (name.empty() || name == "." || name == ".." || name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        return nullptr;
    const std::string path = CatalogFolder() + "/" + name;
    FILE* file = fopen(path.c_str(), "rb");
    if (file == nullptr)
        return nullptr;
    std::string data;
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, file)) > 0)
        data.append(buffer, n);
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed)
        return nullptr;
    return std::make_shared<DataAsset>(name, std::move(data));
}

} // namespace ak
