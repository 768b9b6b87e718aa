#pragma once
// Opens an address in the default browser and tells whether the system
// managed to (the update notice's "Preuzmi"). On Windows the runner
// registers its own opener through the module boundary; elsewhere, or with
// none registered, Qt's QDesktopServices opens it.
#include <QString>

#include <functional>

namespace remote {

class UrlOpener
{
public:
    // Receives the address, fully percent-encoded; returns whether the browser was started.
    using Opener = std::function<bool(const QString& url)>;

    // Only http and https addresses are opened: the address comes from the
    // server, and any other scheme could start a program or open a local file.
    static bool open(const QString& url);

    // The host's opener; an empty one restores Qt's.
    static void setOpener(Opener opener);
};

}  // namespace remote
