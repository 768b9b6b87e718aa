/*
 * Opens a web address through the registered opener, or through Qt when there is none, after
 * checking its scheme and host.
 */
#include "platform/url_opener.h"

#include <QDesktopServices>
#include <QUrl>

namespace remote {

namespace {

UrlOpener::Opener& registeredOpener()
{
    static UrlOpener::Opener opener;
    return opener;
}

}  // namespace

bool UrlOpener::open(const QString& url)
{
    const QUrl parsed(url.trimmed());
    const QString scheme = parsed.scheme().toLower();
    if (!parsed.isValid() || parsed.host().isEmpty() || (scheme != u"http" && scheme != u"https"))
        return false;
    if (const auto& opener = registeredOpener())
        return opener(parsed.toString(QUrl::FullyEncoded));
    return QDesktopServices::openUrl(parsed);
}

void UrlOpener::setOpener(Opener opener)
{
    registeredOpener() = std::move(opener);
}

}  // namespace remote
