// Whether the relay announces a newer console than ours (1.2.1).
#include "core/version.h"

#include <QtTest>

using Parts = std::array<int, 3>;
// The table columns and QFETCH store values through Qt's meta-type system, so the type is declared
// to it. The alias is needed because the comma in std::array<int, 3> would split the macro's
// argument in two.
Q_DECLARE_METATYPE(Parts)

class VersionTest : public QObject {
    Q_OBJECT
private slots:
    void isNewerVersion_data()
    {
        QTest::addColumn<QString>("announced");  // null QString: absent
        QTest::addColumn<bool>("newer");
        QTest::newRow("1.2.2") << "1.2.2" << true;
        QTest::newRow("1.2.1 same") << "1.2.1" << false;
        QTest::newRow("1.2.0") << "1.2.0" << false;
        QTest::newRow("1.1.9") << "1.1.9" << false;
        QTest::newRow("1.3 is 1.3.0") << "1.3" << true;
        QTest::newRow("2") << "2" << true;
        QTest::newRow("0.9.9") << "0.9.9" << false;
        // As text 1.10.0 would sort before 1.2.1, because '1' is below '2' at the second part; as
        // numbers 10 beats 2.
        QTest::newRow("1.10.0 numeric, not text") << "1.10.0" << true;
        QTest::newRow("1.2.10") << "1.2.10" << true;
        QTest::newRow("1.2.1+7 build ignored") << "1.2.1+7" << false;
        QTest::newRow("1.2.2+7") << "1.2.2+7" << true;
        // A text that fails counts as not newer, so false is expected although 2.0.0 is above
        // 1.2.1.
        QTest::newRow("2.0.0-beta fails") << "2.0.0-beta" << false;
        QTest::newRow("blanks trimmed") << "  1.2.2 \n" << true;
        QTest::newRow("fourth part ignored") << "1.2.1.9" << false;
        QTest::newRow("fourth part not read") << "1.2.2.x" << true;
        QTest::newRow("v prefix fails") << "v1.3.0" << false;
        QTest::newRow("empty part fails") << "1..3" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("sign fails") << "+2.0.0" << false;
        // 99999999999 is above 2147483647, the largest 32-bit int, so the part must be refused,
        // not wrapped.
        QTest::newRow("too large fails") << "99999999999.0.0" << false;
        QTest::newRow("absent") << QString() << false;
    }
    void isNewerVersion()
    {
        QFETCH(QString, announced);
        QFETCH(bool, newer);
        // Null and empty differ: the absent row becomes nullopt, while the "" row is passed on as
        // a present but empty text.
        const auto text = announced.isNull() ? std::nullopt : std::optional<QString>(announced);
        // The leading :: is needed: inside the class the plain name finds this slot, which takes
        // no arguments and hides the free function.
        QCOMPARE(::isNewerVersion(text), newer);
    }

    void parse_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<Parts>("parts");
        QTest::newRow("three") << "1.2.1" << true << Parts{1, 2, 1};
        QTest::newRow("missing parts are 0") << "1.3" << true << Parts{1, 3, 0};
        QTest::newRow("build suffix") << "3.0.7+build.5" << true << Parts{3, 0, 7};
        QTest::newRow("leading zeros") << "01.002.3" << true << Parts{1, 2, 3};
        QTest::newRow("pre-release") << "2.0.0-beta" << false << Parts{};
        QTest::newRow("only a suffix") << "+7" << false << Parts{};
    }
    void parse()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(Parts, parts);
        const auto p = appversion::_parse(text);
        QCOMPARE(p.has_value(), ok);
        // Rows with ok false leave the optional empty, so it must not be read; their Parts{} only
        // fills the column.
        if (p)
            QCOMPARE(*p, parts);
        QVERIFY(!appversion::_parse(std::nullopt));
        QCOMPARE(appVersionText(), u"1.2.1"_qs);
    }
};

QTEST_GUILESS_MAIN(VersionTest)
#include "test_version.moc"
