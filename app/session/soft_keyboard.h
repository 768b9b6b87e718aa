#pragma once
// The on-screen keyboard is read through a hidden text field that always holds
// one sentinel character (U+200B, zero-width space) with the cursor after it.
// Whatever the keyboard does to that field tells what the user typed: text
// after the sentinel was typed, a missing sentinel means one backspace.

#include <QString>
#include <QStringList>

#include <optional>

// The zero-width space the hidden field is reset to after every change.
inline constexpr char16_t kSentinel = u'\u200B';
inline QString sentinelText() { return QString(QChar(kSentinel)); }

// Pieces of typed text are sent in slices of at most this many UTF-16 units.
inline constexpr int kSoftKeyboardPiece = 32;

struct SoftKeyboardInput {
    bool backspace = false;  // one backspace is to be sent
    QStringList texts;       // text pieces to send, in order
    bool operator==(const SoftKeyboardInput&) const = default;
};

// What a new value of the hidden field means; nothing when it is the sentinel
// alone (no change). A value that lost the sentinel is one backspace, and any
// other text in it is dropped.
std::optional<SoftKeyboardInput> interpretSoftKeyboard(const QString& value);
