/*
 * Converts text in two passes, one to measure and one to write, and uses this to hand the command
 * line over as UTF-8.
 */
#include "text.h"

#include <windows.h>
#include <shellapi.h>

std::string utf8FromUtf16(const wchar_t* text)
{
    if (!text || !*text)
        return {};
    // Length -1 makes the size include the terminating zero: "é" gives 3, and the result holds 2
    // bytes. Invalid text gives 0.
    const int size = WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, nullptr, 0, nullptr, nullptr);
    if (size <= 1)
        return {};
    std::string result(std::size_t(size - 1), '\0');
    WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, text, -1, result.data(), size, nullptr, nullptr);
    return result;
}

std::wstring utf16FromUtf8(const char* text)
{
    if (!text || !*text)
        return {};
    const int size = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
    if (size <= 1)
        return {};
    std::wstring result(std::size_t(size - 1), L'\0');
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text, -1, result.data(), size);
    return result;
}

std::vector<std::string> commandLineArguments()
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return {};
    std::vector<std::string> arguments;
    // An argument that cannot be converted stays as an empty string, so the others keep their
    // positions.
    for (int i = 1; i < argc; ++i)
        arguments.push_back(utf8FromUtf16(argv[i]));
    // One block holds the array and its strings, so a single call frees both.
    LocalFree(argv);
    return arguments;
}
