// Texts from customers' machines in scripts the embedded Roboto lacks: every
// character must come out as a real glyph of an installed font (no empty
// boxes), emoji in colour. Also the toolkit's own locale.
#include "app_start.h"

#include <QFontDatabase>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QLocale>
#include <QRawFont>
#include <QTextLayout>
#include <QtTest>

namespace {

// Families that draw `text` in the application's default font, or "" for a
// run with a missing glyph (index 0, the empty box).
QStringList familiesDrawing(const QString& text)
{
    QTextLayout layout(text, QGuiApplication::font());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QStringList families;
    for (const QGlyphRun& run : layout.glyphRuns()) {
        const QList<quint32> glyphs = run.glyphIndexes();
        const bool missing = std::any_of(glyphs.begin(), glyphs.end(), [](quint32 g) { return g == 0; });
        families << (missing ? QString() : run.rawFont().familyName());
    }
    return families;
}

}  // namespace

class TextFallbackTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { remote::prepareApplication(); }

    void toolkitLocaleIsEnglishUnitedStates()
    {
        QCOMPARE(QLocale().name(), QStringLiteral("en_US"));
        QCOMPARE(QLocale().language(), QLocale::English);
    }

    void scriptsRobotoLacksComeFromTheFallbacks_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        // One word each: a space between words is Roboto's own glyph.
        QTest::newRow("Arabic") << QStringLiteral("الاستقبال") << QStringLiteral("Noto Sans Arabic");
        QTest::newRow("Hebrew") << QStringLiteral("קבלה") << QStringLiteral("Noto Sans Hebrew");
        QTest::newRow("emoji") << QStringLiteral("😀🛒👍") << QStringLiteral("Noto Color Emoji");
        QTest::newRow("Serbian Latin stays in Roboto") << QStringLiteral("Računar Đurić") << QStringLiteral("Roboto");
    }

    void scriptsRobotoLacksComeFromTheFallbacks()
    {
        QFETCH(QString, text);
        QFETCH(QString, family);
        // The project's install step provides the fallback fonts: a missing one is a fault.
        QVERIFY2(family == QStringLiteral("Roboto") || QFontDatabase::families().contains(family),
                 qPrintable(family + QStringLiteral(" is not installed (scripts/install-deps installs it)")));
        const QStringList families = familiesDrawing(text);
        QVERIFY(!families.isEmpty());
        for (const QString& f : families)
            QCOMPARE(f, family);
    }

    void mixedNameKeepsEveryGlyph()
    {
        // A device name as it comes: Latin, emoji and Arabic in one text.
        const QStringList families = familiesDrawing(QStringLiteral("Kasa 🛒 Prodavnica 😀 حاسوب"));
        QVERIFY(families.size() >= 3);
        QVERIFY2(!families.contains(QString()), qPrintable(families.join(u',')));
    }
};

QTEST_MAIN(TextFallbackTest)
#include "test_text_fallback.moc"
