#include "Vortel/modules/pf/Locale.h"
#include "Vortel/modules/lang/String.h"
#include "platform/appkit/UIKit.h"

#include <algorithm>

namespace pf
{

class LocaleImpl
{
};

Locale::Locale() : m_impl(new LocaleImpl) {}

Locale::~Locale() = default;

std::string Locale::normalizeLanguage(const std::string& language)
{
    std::string code = language;
    if (code.size() > 2)
    {
        std::replace(code.begin(), code.end(), '-', '_');
        static const std::pair<const char*, const char*> kPrefixes[] = {{"zh_Hans", "zh_CN"},
                                                                        {"zh_Hant", "zh_TW"},
                                                                        {"pt_BR", "pt_BR"},
                                                                        {"pt_PT", "pt_PT"},
                                                                        {"es_419", "es_419"}};
        bool matched = false;
        for (const auto& [prefix, result] : kPrefixes)
            if (code.rfind(prefix, 0) == 0)
            {
                code = result;
                matched = true;
                break;
            }
        if (!matched)
            code = code.substr(0, 2);
    }
    if (code.size() == 2)
    {
        if (code == "pt")
            return "pt_BR";
        if (code == "ko")
            return "ko_KR";
        if (code == "ja")
            return "ja_JP";
        return lang::toLower(code) + "_" + lang::toUpper(code);
    }
    return code;
}

std::vector<std::string> Locale::getPreferredLanguages()
{
    std::vector<std::string> out;
    for (const std::string& language : ak::Device::Current().PreferredLanguages())
        out.push_back(normalizeLanguage(language));
    return out;
}

} // namespace pf
