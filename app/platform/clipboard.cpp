/*
 * Routes clipboard access through one replaceable adapter; copyToClipboard() writes to the current
 * one and runs the callback before it returns.
 */
#include "platform/clipboard.h"

#include <QClipboard>
#include <QGuiApplication>

namespace {
// Not owned: a replacement must stay alive until nullptr or another adapter takes its place.
ClipboardAdapter* g_replacement = nullptr;
}

void QtClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text, QClipboard::Clipboard);
}

QString QtClipboard::text() const
{
    return QGuiApplication::clipboard()->text(QClipboard::Clipboard);
}

ClipboardAdapter& clipboardAdapter()
{
    static QtClipboard system;
    return g_replacement ? *g_replacement : system;
}

void setClipboardAdapter(ClipboardAdapter* adapter) { g_replacement = adapter; }

void copyToClipboard(const QString& text, std::function<void()> done)
{
    clipboardAdapter().setText(text);
    if (done)
        done();
}
