#include "url_opener_plugin.h"

#include "text.h"

#include <windows.h>
#include <shellapi.h>

#include <cwctype>

namespace {

bool startsWithNoCase(const std::wstring& text, const wchar_t* prefix)
{
    for (std::size_t i = 0; prefix[i]; ++i)
        if (i >= text.size() || std::towlower(text[i]) != prefix[i])
            return false;
    return true;
}

}  // namespace

int openUrlInBrowser(void*, const char* url)
{
    const std::wstring address = utf16FromUtf8(url);
    // The shell would just as well start a program or open a local file: only
    // web addresses are passed on.
    if (!startsWithNoCase(address, L"http://") && !startsWithNoCase(address, L"https://"))
        return 0;
    const auto result = ShellExecuteW(nullptr, L"open", address.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
    return reinterpret_cast<INT_PTR>(result) > 32 ? 1 : 0;
}
