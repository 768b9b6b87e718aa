#pragma once
// UTF-16 (Windows) and UTF-8 (the module boundary) text.
#include <string>
#include <vector>

// Strict conversion: text with an invalid UTF-16 sequence (an unpaired
// surrogate) becomes empty rather than a guess.
std::string utf8FromUtf16(const wchar_t* text);
std::wstring utf16FromUtf8(const char* text);

// The command line as the shell splits it, without the program name, in UTF-8.
std::vector<std::string> commandLineArguments();
