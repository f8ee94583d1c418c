#pragma once
// The user's preferred languages as the locale codes the services expect, and the launcher that hands URLs
// to the system, asks for installed applications and sends e-mail through the system mail sheet.
#include "Vortel/modules/lang/Object.h"

#include <memory>
#include <string>
#include <vector>

namespace pf
{

class LocaleImpl;

class Locale : public lang::Object
{
public:
    Locale();
    ~Locale() override;

    // One code per entry of the system's preferred-language list, in order (duplicates kept).
    std::vector<std::string> getPreferredLanguages();
    // One entry: "en-GB" gives "en_EN", "zh-Hant-HK" "zh_TW", "pt" "pt_BR"; one character stays as it is.
    static std::string normalizeLanguage(const std::string& language);

private:
    std::unique_ptr<LocaleImpl> m_impl;
};

} // namespace pf
