// The runner's UTF-16 to UTF-8 conversion, run under Wine: arguments reach
// the module in UTF-8, and one that is not valid UTF-16 arrives empty.
#include "text.h"

#include <cstdio>
#include <string>

namespace {

int failures = 0;

void expect(const wchar_t* input, const std::string& expected, const char* what)
{
    const std::string actual = utf8FromUtf16(input);
    if (actual != expected) {
        std::printf("FAIL %s: got %zu bytes\n", what, actual.size());
        ++failures;
    }
}

}  // namespace

int main()
{
    expect(L"", "", "empty");
    expect(L"--flag", "--flag", "ASCII");
    expect(L"\u017e \u0107ao", "\xC5\xBE \xC4\x87" "ao", "Serbian Latin");
    expect(L"\U0001F600", "\xF0\x9F\x98\x80", "a pair of surrogates");
    const wchar_t lone[] = {L'a', wchar_t(0xD800), L'b', 0};
    expect(lone, "", "an unpaired high surrogate");
    const wchar_t trailing[] = {L'a', wchar_t(0xDC00), 0};
    expect(trailing, "", "an unpaired low surrogate");
    if (utf16FromUtf8("\xC5\xBE") != L"\u017e" || !utf16FromUtf8("\xC5").empty()) {
        std::printf("FAIL UTF-8 to UTF-16\n");
        ++failures;
    }
    std::printf("%s\n", failures ? "text conversion: failed" : "text conversion: ok");
    return failures ? 1 : 0;
}
