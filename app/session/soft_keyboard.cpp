#include "session/soft_keyboard.h"

std::optional<SoftKeyboardInput> interpretSoftKeyboard(const QString& value)
{
    const QString sentinel = sentinelText();
    if (value == sentinel)
        return std::nullopt;
    if (!value.startsWith(sentinel))
        return SoftKeyboardInput{true, {}};

    SoftKeyboardInput input;
    qsizetype at = sentinel.size();
    while (at < value.size()) {
        qsizetype len = std::min<qsizetype>(kSoftKeyboardPiece, value.size() - at);
        // Never cut between the two halves of a surrogate pair (an emoji, for
        // example): each half alone is not valid text and would reach the
        // remote computer as a replacement character.
        const qsizetype end = at + len;
        if (end < value.size() && value.at(end - 1).isHighSurrogate() && value.at(end).isLowSurrogate())
            --len;
        input.texts.append(value.mid(at, len));
        at += len;
    }
    return input;
}
