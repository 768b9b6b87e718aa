#pragma once
// The pixel size of a screen frame, read from its JPEG header.

#include <QByteArray>
#include <QSizeF>

#include <optional>

// Width and height of a baseline or progressive JPEG, read from its first
// start-of-frame segment without decoding; nothing when it cannot be read.
std::optional<QSizeF> jpegSize(const QByteArray& bytes);
