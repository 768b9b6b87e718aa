#include "shell/home_shell.h"

#include "platform/url_opener.h"
#include "relay/relay_client.h"
#include "relay/settings.h"
#include "core/version.h"

#include <QTextBoundaryFinder>
#include <QVariantMap>

QString badgeLetter(const QString& name)
{
    if (name.isEmpty())
        return {};
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, name);
    const qsizetype end = graphemes.toNextBoundary();
    return name.left(end > 0 ? end : 1).toUpper();
}

HomeShellModel::HomeShellModel(QObject* parent)
    : HomeShellModel(Clock::system(), [](const QString& url) { return remote::UrlOpener::open(url); }, parent)
{
}

HomeShellModel::HomeShellModel(Clock& clock, std::function<bool(const QString&)> openUrl, QObject* parent)
    : QObject(parent), _client(new RelayClient(clock, this)), _openUrl(std::move(openUrl))
{
    connect(_client, &RelayClient::changed, this, &HomeShellModel::changed);
    connect(_client, &RelayClient::errors, this, &HomeShellModel::_onError);
}

HomeShellModel::~HomeShellModel()
{
    // Cancels the error subscription and closes the connection.
    QObject::disconnect(_client, nullptr, this, nullptr);
    _client->dispose();
}

void HomeShellModel::setSettings(AppSettings* settings)
{
    if (_settings == settings)
        return;
    _settings = settings;
    emit settingsChanged();
    emit changed();
}

void HomeShellModel::start()
{
    if (_started || !_settings)
        return;
    _started = true;
    const bool complete = _settings->isComplete();
    setIndex(complete ? 0 : 4);
    if (complete)
        _connect();
}

void HomeShellModel::setIndex(int index)
{
    index = std::clamp(index, 0, 4);
    if (_index == index)
        return;
    _index = index;
    emit indexChanged();
}

QVariantList HomeShellModel::destinations() const
{
    // Label, icon, icon when selected (outline, then filled), and whether the
    // outline is drawn from the filled glyph: the icon font has the computer
    // and the gear only filled. History and time line are line drawings,
    // the same glyph in both states.
    struct Row {
        const char* label;
        const char* icon;
        const char* selectedIcon;
        bool strokeOutline;
    };
    static const Row table[] = {
        {"Uređaji", "computer", "computer", true},
        {"Sesije", "history", "history", false},
        {"Izveštaj", "insert_chart_outlined", "insert_chart", false},
        {"Dnevnik", "timeline", "timeline", false},
        {"Podešavanja", "settings", "settings", true},
    };
    QVariantList out;
    for (const Row& row : table)
        out.append(QVariantMap{{QStringLiteral("label"), QString::fromUtf8(row.label)},
                               {QStringLiteral("icon"), QString::fromUtf8(row.icon)},
                               {QStringLiteral("selectedIcon"), QString::fromUtf8(row.selectedIcon)},
                               {QStringLiteral("strokeOutline"), row.strokeOutline}});
    return out;
}

QString HomeShellModel::badge() const
{
    return _settings ? badgeLetter(_settings->username()) : QString();
}

int HomeShellModel::onlineCount() const
{
    return _client->onlineCount();
}

QString HomeShellModel::onlineTooltip() const
{
    return QString::number(onlineCount()) + QStringLiteral(" uređaja online");
}

bool HomeShellModel::updateVisible() const
{
    return !_updateDismissed && _client->updateUrl().has_value()
           && isNewerVersion(_client->latestClient());
}

QString HomeShellModel::updateText() const
{
    return QStringLiteral("Dostupna je novija verzija aplikacije (") + _client->latestClient().value_or(QString())
           + QStringLiteral(").");
}

void HomeShellModel::_connect()
{
    if (!_settings)
        return;
    _client->connect(_settings->url().trimmed(), _settings->username().trimmed(), _settings->password());
}

void HomeShellModel::afterSave()
{
    _connect();
    setIndex(0);
    emit changed();  // the badge follows the saved user name
}

void HomeShellModel::openSession(const QString& deviceId)
{
    // Without the relay connection a session cannot start: say so at once
    // instead of a screen that waits for an answer that cannot come.
    if (_client->state() != RelayState::authed) {
        emit snack(kNoServerText);
        return;
    }
    _client->connectToDevice(deviceId);
    emit sessionRequested(deviceId);
}

void HomeShellModel::sessionClosed()
{
    _client->endSession();  // does nothing when the session already ended
}

void HomeShellModel::downloadUpdate()
{
    const QString url = _client->updateUrl().value_or(QString());
    if (url.isEmpty())
        return;
    if (!_openUrl(url) && updateVisible())
        emit snack(QStringLiteral("Otvori u pregledaču: ") + url);
}

void HomeShellModel::dismissUpdate()
{
    _updateDismissed = true;
    emit changed();
}

void HomeShellModel::_onError(const QString& text)
{
    // During a session the session screen reports errors itself.
    if (!_client->sessionOpen())
        emit snack(text);
}
