#pragma once
// The system clipboard for plain text, behind a small adapter so that tests
// can use an in-memory one.

#include <QString>

#include <functional>

class ClipboardAdapter {
public:
    virtual ~ClipboardAdapter() = default;
    virtual void setText(const QString& text) = 0;
    virtual QString text() const = 0;
};

// The system clipboard (QGuiApplication::clipboard()).
class QtClipboard final : public ClipboardAdapter {
public:
    void setText(const QString& text) override;
    QString text() const override;
};

// A clipboard that only remembers the last text.
class MemoryClipboard final : public ClipboardAdapter {
public:
    void setText(const QString& text) override { _text = text; }
    QString text() const override { return _text; }

private:
    QString _text;
};

// The adapter copyToClipboard uses: the system clipboard unless replaced;
// passing nullptr restores the system one. The caller keeps ownership.
ClipboardAdapter& clipboardAdapter();
void setClipboardAdapter(ClipboardAdapter* adapter);

// Replaces the clipboard's content by `text`; `done` runs once the clipboard
// holds it (right away: setting the text is synchronous).
void copyToClipboard(const QString& text, std::function<void()> done = {});
