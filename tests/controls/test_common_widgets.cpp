// Logic of the shared page components: the connection indicator, the StatRow
// arrangement and the filter dropdown's entries.
#include "controls/common.h"

#include <QVariantMap>
#include <QtTest>

// Checks the functions and the Ui object behind the shared controls without drawing anything. Free
// functions turn a relay state into text, colour and tooltip, and a width into columns and card
// widths; Ui adds the period labels and the filter dropdown. Qt Test runs each slot once per row
// of the table filled by the slot of the same name plus _data, so those names, and each column's
// name and type, must agree. filterIndex gives a position in the list that filterEntries builds,
// so the two must be changed together.
class CommonWidgetsTest : public QObject {
    Q_OBJECT
private slots:
    void connectionIndicator_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QColor>("color");
        QTest::newRow("disconnected") << int(RelayState::disconnected) << "Nije povezan" << StatusColor::grey;
        QTest::newRow("connecting") << int(RelayState::connecting) << "Povezivanje…" << StatusColor::amber;
        QTest::newRow("authed") << int(RelayState::authed) << "Server povezan" << StatusColor::green;
        QTest::newRow("error") << int(RelayState::error) << "Nema veze — ponovni pokušaj…" << StatusColor::red;
    }

    void connectionIndicator()
    {
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(QColor, color);
        const ConnectionLook look = connectionLook(RelayState(state));
        QCOMPARE(look.text, text);
        QCOMPARE(look.color, color);
        // With no last error the tooltip falls back to the indicator's own text.
        QCOMPARE(connectionTooltip(RelayState(state), std::nullopt), text);
    }

    void tooltipPrefersTheLastError()
    {
        const QString err = QStringLiteral("Ne mogu da se povežem na server: host nije dostupan");
        QCOMPARE(connectionTooltip(RelayState::error, err), err);
        // Authenticated again, the connection has cleared its error.
        QCOMPARE(connectionTooltip(RelayState::authed, std::nullopt), QStringLiteral("Server povezan"));
        Ui ui;
        // Ui takes a plain QString where the free function takes an optional; a null one must
        // count as no error, or the authenticated tooltip below would come out blank.
        QCOMPARE(ui.connectionTooltip(Relay::State::error, err), err);
        QCOMPARE(ui.connectionTooltip(Relay::State::authed, QString()), QStringLiteral("Server povezan"));
    }

    void statRowArrangement_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("cardWidth");
        // Cards stand 12 apart: 900 takes two of (900 - 12) / 2 = 444 and the third wraps. One
        // unit more puts all three on one line with two gaps, hence the 24 below.
        QTest::newRow("900: two per line") << 900.0 << 3 << 2 << 444.0;
        QTest::newRow("901: all on one line") << 901.0 << 3 << 3 << (901.0 - 24) / 3;
        QTest::newRow("four cards wide") << 1000.0 << 4 << 4 << 241.0;
        QTest::newRow("one card narrow") << 400.0 << 1 << 1 << 400.0;
    }

    void statRowArrangement()
    {
        QFETCH(double, width);
        QFETCH(int, cards);
        QFETCH(int, columns);
        QFETCH(double, cardWidth);
        QCOMPARE(statRowColumns(width, cards), columns);
        QCOMPARE(statCardWidth(width, columns), cardWidth);
    }

    void periodPickerListsTheSixPeriodsInOrder()
    {
        Ui ui;
        QCOMPARE(ui.periodLabels(), (QStringList{"Danas", "Juče", "Poslednjih 7 dana", "Ovaj mesec", "Prošli mesec",
                                                 "Sve"}));
    }

    void filterEntriesStartWithNoFilter()
    {
        Ui ui;
        const QVariantList none = ui.filterEntries({});
        QCOMPARE(none.size(), 1);
        QCOMPARE(none[0].toMap()["label"].toString(), QStringLiteral("Svi"));
        // An invalid QVariant, not the label, marks "no filter"; filterIndex maps it back to entry
        // 0.
        QVERIFY(!none[0].toMap()["value"].isValid());

        const QStringList items{"Acme", "Zora"};
        const QVariantList entries = ui.filterEntries(items);
        QCOMPARE(entries.size(), 3);
        QCOMPARE(entries[2].toMap()["label"].toString(), QStringLiteral("Zora"));
        QCOMPARE(entries[2].toMap()["value"].toString(), QStringLiteral("Zora"));
        QCOMPARE(ui.filterIndex(items, QVariant()), 0);
        // The position in items plus one, because "Svi" takes entry 0: "Zora" is items[1] and
        // entry 2.
        QCOMPARE(ui.filterIndex(items, QStringLiteral("Zora")), 2);
    }

    // A filter kept from an earlier list (a period with other clients) is
    // still in force: the dropdown shows it as its own last entry, not "Svi".
    void staleFilterValueKeepsItsEntry()
    {
        Ui ui;
        const QStringList items{"Acme", "Zora"};
        const QVariantList entries = ui.filterEntries(items, QStringLiteral("gone"));
        QCOMPARE(entries.size(), 4);
        QCOMPARE(entries[3].toMap()["label"].toString(), QStringLiteral("gone"));
        QCOMPARE(entries[3].toMap()["value"].toString(), QStringLiteral("gone"));
        // The stale value follows "Svi" and both items, so its index is items.size() + 1 = 3.
        QCOMPARE(ui.filterIndex(items, QStringLiteral("gone")), 3);
        // A value already listed, or no value, adds no extra entry.
        QCOMPARE(ui.filterEntries(items, QStringLiteral("Zora")).size(), 3);
        QCOMPARE(ui.filterEntries(items, QVariant()).size(), 3);
    }
};

QTEST_GUILESS_MAIN(CommonWidgetsTest)
#include "test_common_widgets.moc"
