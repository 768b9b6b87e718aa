/*
 * Turns raw state into what the shared components show: a relay state becomes a text and a colour,
 * a width becomes a card layout, and a list of items becomes dropdown entries. The `Ui` methods
 * here either convert their arguments for a free function of the same name or build lists for QML.
 * filterEntries and filterIndex share one entry order, so a change to one needs the same change in
 * the other.
 */
#include "controls/common.h"

#include "core/period.h"

#include <QFontMetricsF>
#include <QRegularExpression>
#include <QVariantMap>

#include <algorithm>

ConnectionLook connectionLook(RelayState state)
{
    switch (state) {
    case RelayState::disconnected: return {QStringLiteral("Nije povezan"), StatusColor::grey};
    case RelayState::connecting: return {QStringLiteral("Povezivanje…"), StatusColor::amber};
    case RelayState::authed: return {QStringLiteral("Server povezan"), StatusColor::green};
    case RelayState::error: return {QStringLiteral("Nema veze — ponovni pokušaj…"), StatusColor::red};
    }
    return {QStringLiteral("Nije povezan"), StatusColor::grey};
}

QString connectionTooltip(RelayState state, const std::optional<QString>& lastError)
{
    // An empty error text counts as no error, so the tooltip is not left blank.
    if (lastError && !lastError->isEmpty())
        return *lastError;
    return connectionLook(state).text;
}

int statRowColumns(double width, int cardCount)
{
    if (cardCount <= 0)
        return 1;
    // Exactly 900 still gives two columns, and a single card gets one column at either width.
    return width > 900 ? cardCount : std::min(2, cardCount);
}

double statCardWidth(double width, int columns)
{
    const int n = std::max(1, columns);
    // Four cards in 1000 px leave 1000 - 36 = 964 px, so 241 px each; a row narrower than its gaps
    // gives 0, not a negative width.
    return std::max(0.0, (width - 12.0 * (n - 1)) / n);
}

QString Ui::connectionTooltip(Relay::State state, const QString& lastError) const
{
    return ::connectionTooltip(state, lastError.isEmpty() ? std::nullopt : std::optional<QString>(lastError));
}

namespace {
bool isNoFilter(const QVariant& value)
{
    // QML's undefined arrives as an invalid QVariant and its null as a null one; both mean no
    // filter.
    return !value.isValid() || value.isNull();
}
}  // namespace

QVariantList Ui::filterEntries(const QStringList& items, const QVariant& value) const
{
    QVariantList entries;
    entries.append(QVariantMap{{QStringLiteral("label"), noFilterLabel()}, {QStringLiteral("value"), QVariant()}});
    for (const QString& item : items)
        entries.append(QVariantMap{{QStringLiteral("label"), item}, {QStringLiteral("value"), item}});
    if (!isNoFilter(value) && !items.contains(value.toString()))
        entries.append(QVariantMap{{QStringLiteral("label"), value.toString()}, {QStringLiteral("value"), value.toString()}});
    return entries;
}

int Ui::filterIndex(const QStringList& items, const QVariant& value) const
{
    if (isNoFilter(value))
        return 0;
    const int at = int(items.indexOf(value.toString()));
    // Entry 0 is "Svi", so items are shifted by one. With two items, an unlisted value gives 3,
    // the extra entry that filterEntries appends.
    return at < 0 ? int(items.size()) + 1 : at + 1;
}

QStringList Ui::periodLabels() const
{
    QStringList labels;
    for (Period p : kAllPeriods)
        labels << periodLabel(p);
    return labels;
}

QString elideLongWords(const QString& text, const QFont& font, double width)
{
    if (width <= 0)
        return text;
    const QFontMetricsF metrics(font);
    static const QRegularExpression word(QStringLiteral("\\S+"));
    QString out;
    qsizetype from = 0;
    for (auto it = word.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // The whitespace between words is copied unchanged, line breaks included.
        out += QStringView(text).mid(from, match.capturedStart() - from);
        const QString w = match.captured();
        out += metrics.horizontalAdvance(w) > width ? metrics.elidedText(w, Qt::ElideMiddle, width) : w;
        from = match.capturedEnd();
    }
    out += QStringView(text).mid(from);
    return out;
}
