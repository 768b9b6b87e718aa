// Rows with stable keys: replacing a list turns into the fewest signals a
// view needs (one move for one row that moved, nothing for an equal list),
// every signal is consistent (Qt's model tester), and the rows always end as
// the new list. A plan made on another thread goes in over several turns of
// the event loop (the first rows at once), and a newer plan always wins.
#include "core/keyed_rows.h"

#include <QAbstractItemModelTester>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QtTest>

#include <thread>

namespace {

std::vector<KeyedRows::Row> rowsOf(const QStringList& keys, const QString& text = {})
{
    std::vector<KeyedRows::Row> out;
    for (const QString& k : keys)
        out.push_back({k, QVariantMap{{QStringLiteral("text"), text.isEmpty() ? k : text}}});
    return out;
}

QStringList keysOf(const KeyedRows& m)
{
    QStringList out;
    for (int r = 0; r < m.count(); ++r)
        out << m.keyAt(r);
    return out;
}

QStringList numbered(const QString& prefix, int count)
{
    QStringList out;
    for (int i = 0; i < count; ++i)
        out << prefix + QString::number(i);
    return out;
}

// The plan to `keys`, made on a thread of its own as a page's worker would.
SharedRowsModel::Plan planElsewhere(KeyedRows& m, const QStringList& keys, const QString& text = {})
{
    SharedRowsModel::Plan plan;
    std::thread worker([&, base = m.rows(), baseVersion = m.version(), version = m.newVersion()] {
        plan = KeyedRows::plan(base, baseVersion, rowsOf(keys, text), version);
    });
    worker.join();
    return plan;
}

QStringList split(const char* keys) { return QString::fromLatin1(keys).split(u' ', Qt::SkipEmptyParts); }

}  // namespace

class StableRowsTest : public QObject {
    Q_OBJECT
private slots:
    void longestIncreasing()
    {
        const auto on = stable_rows::longestIncreasing({3, 0, 1, 7, 2, 8, 4});
        QCOMPARE(std::count(on.begin(), on.end(), true), 4);  // 0 1 2 4, say
        int last = -1;
        const std::vector<int> v{3, 0, 1, 7, 2, 8, 4};
        for (std::size_t i = 0; i < v.size(); ++i) {
            if (on[i]) {
                QVERIFY(v[i] > last);
                last = v[i];
            }
        }
        QVERIFY(stable_rows::longestIncreasing({}).empty());
    }

    void fewestSignals_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::addColumn<int>("removed");
        QTest::addColumn<int>("moved");
        QTest::addColumn<int>("inserted");
        QTest::newRow("equal") << "a b c d" << "a b c d" << 0 << 0 << 0;
        QTest::newRow("first to last") << "a b c d e" << "b c d e a" << 0 << 1 << 0;
        QTest::newRow("last to first") << "a b c d e" << "e a b c d" << 0 << 1 << 0;
        QTest::newRow("two swapped") << "a b c d e" << "a d c b e" << 0 << 2 << 0;
        QTest::newRow("run removed") << "a b c d e" << "a e" << 1 << 0 << 0;
        QTest::newRow("two runs inserted") << "a b" << "x a y z b" << 0 << 0 << 2;
        QTest::newRow("from nothing") << "" << "a b c" << 0 << 0 << 1;
        QTest::newRow("to nothing") << "a b c" << "" << 1 << 0 << 0;
        QTest::newRow("everything at once") << "a b c d e f" << "f x b c e y" << 2 << 1 << 2;
    }
    void fewestSignals()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QFETCH(int, removed);
        QFETCH(int, moved);
        QFETCH(int, inserted);
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.replace(rowsOf(before.split(u' ', Qt::SkipEmptyParts)));
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        m.replace(rowsOf(after.split(u' ', Qt::SkipEmptyParts)));
        QCOMPARE(keysOf(m), after.split(u' ', Qt::SkipEmptyParts));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 0);  // same texts for the same keys
        QCOMPARE(m.lastEdits().removed, removed);
        QCOMPARE(m.lastEdits().moved, moved);
        QCOMPARE(m.lastEdits().inserted, inserted);
    }

    void changedTextsAreDataChangesInRuns()
    {
        KeyedRows m;
        m.replace(rowsOf(split("a b c d e")));
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        auto next = rowsOf(split("a b c d e"));
        next[1].map[QStringLiteral("text")] = QStringLiteral("B");
        next[2].map[QStringLiteral("text")] = QStringLiteral("C");
        next[4].map[QStringLiteral("text")] = QStringLiteral("E");
        m.replace(std::move(next));
        QCOMPARE(changed.count(), 2);
        QCOMPARE(changed[0][0].toModelIndex().row(), 1);
        QCOMPARE(changed[0][1].toModelIndex().row(), 2);
        QCOMPARE(changed[1][0].toModelIndex().row(), 4);
        QCOMPARE(m.data(m.index(2), KeyedRows::RowRole).toMap().value("text").toString(), u"C"_qs);
        QCOMPARE(m.roleNames().value(KeyedRows::RowRole), QByteArray("modelData"));
    }

    // Two equal events have the same key: they become "k" and "k#2", in order.
    void repeatedKeysStayDistinct()
    {
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        m.replace(rowsOf(split("k x k k")));
        QCOMPARE(keysOf(m), split("k x k#2 k#3"));
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        m.replace(rowsOf(split("k k x k")));
        QCOMPARE(keysOf(m), split("k k#2 x k#3"));
        QCOMPARE(reset.count(), 0);
    }

    // A change that would take very many signals is written over the old
    // rows in place: one data change for the rows both lists have and one
    // remove (or insert) at the end; never a reset, which would take a view
    // back to its top.
    void hugeChangeIsWrittenInPlace_data()
    {
        QTest::addColumn<int>("keptEvery");  // every n-th row kept: that many remove runs
        QTest::addColumn<int>("added");      // new rows after them
        QTest::newRow("fewer rows") << 2 << 0;
        QTest::newRow("more rows") << 2 << 6 * StableRowsModel::kMaxEdits;
    }
    void hugeChangeIsWrittenInPlace()
    {
        QFETCH(int, keptEvery);
        QFETCH(int, added);
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList before, after;
        for (int i = 0; i < 4 * StableRowsModel::kMaxEdits; ++i) {
            before << QString::number(i);
            if (i % keptEvery)
                after << QString::number(i);
        }
        for (int i = 0; i < added; ++i)
            after << u"new-"_qs + QString::number(i);
        m.replace(rowsOf(before));
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        QSignalSpy removed(&m, &QAbstractItemModel::rowsRemoved);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        QSignalSpy changed(&m, &QAbstractItemModel::dataChanged);
        m.replace(rowsOf(after));
        QCOMPARE(reset.count(), 0);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed[0][0].value<QModelIndex>().row(), 0);
        QCOMPARE(changed[0][1].value<QModelIndex>().row(), int(std::min(before.size(), after.size())) - 1);
        QCOMPARE(removed.count() + inserted.count(), 1);
        QVERIFY(m.lastEdits().whole);
        QCOMPARE(keysOf(m), after);
    }

    // A long list goes in over several turns: the first rows at once (a
    // screenful and more), the rest in a later turn.
    void aLongListGoesInInPieces()
    {
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy applied(&m, &SharedRowsModel::applied);
        QSignalSpy applying(&m, &SharedRowsModel::applyingChanged);
        QSignalSpy inserted(&m, &QAbstractItemModel::rowsInserted);
        const QStringList keys = numbered(u"r"_qs, 20000);
        m.apply(planElsewhere(m, keys));
        QCOMPARE(m.count(), SharedRowsModel::kFirstRows);
        QVERIFY(m.applying());
        QCOMPARE(applied.count(), 0);
        QTRY_VERIFY(!m.applying());
        QCOMPARE(keysOf(m), keys);
        QCOMPARE(applied.count(), 1);
        QCOMPARE(applying.count(), 2);
        QVERIFY(inserted.count() >= 2);
        // The same rows again: nothing to do, at once.
        m.apply(planElsewhere(m, keys));
        QVERIFY(!m.applying());
        QCOMPARE(inserted.count(), 2);
        QCOMPARE(applied.count(), 2);
    }

    // A plan that arrives while another is under way, or one made against
    // other rows than those the model was last given, is written over the
    // rows in place: the newest always ends shown.
    void aNewerPlanWins()
    {
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        m.replace(rowsOf(numbered(u"a"_qs, 1000)));
        m.apply(planElsewhere(m, numbered(u"b"_qs, 5000) + numbered(u"a"_qs, 1000)));
        QVERIFY(m.applying());
        // Made against the rows the first plan leads to, arriving before they are in.
        const QStringList newer = numbered(u"c"_qs, 300) + numbered(u"a"_qs, 500);
        m.apply(planElsewhere(m, newer, u"x"_qs));
        QVERIFY(!m.applying());
        QVERIFY(m.lastEdits().whole);
        QCOMPARE(keysOf(m), newer);
        QCOMPARE(m.at(0).value("text").toString(), u"x"_qs);
        QTest::qWait(20);  // nothing of the older plan follows
        QCOMPARE(keysOf(m), newer);

        // Made against rows the model no longer shows.
        const unsigned long long staleBase = m.version() - 1;
        auto stale = KeyedRows::plan(nullptr, staleBase, rowsOf(split("p q")), m.newVersion());
        m.apply(std::move(stale));
        QCOMPARE(keysOf(m), split("p q"));
        QVERIFY(m.lastEdits().whole);
        QCOMPARE(reset.count(), 0);
    }

    void randomPlansEndAsGiven()
    {
        QRandomGenerator rng(5);
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QStringList keys = numbered(u"k"_qs, 600);
        int next = 600;
        for (int step = 0; step < 40; ++step) {
            for (int e = 0; e < 30; ++e) {
                switch (rng.bounded(3)) {
                case 0: keys.insert(rng.bounded(keys.size() + 1), u"n"_qs + QString::number(next++)); break;
                case 1:
                    if (!keys.isEmpty())
                        keys.removeAt(rng.bounded(keys.size()));
                    break;
                default:
                    if (keys.size() > 1)
                        keys.move(rng.bounded(keys.size()), rng.bounded(keys.size()));
                }
            }
            const QString text = QString::number(rng.bounded(3));
            m.apply(planElsewhere(m, keys, text));
            QTRY_VERIFY(!m.applying());
            QCOMPARE(keysOf(m), keys);
            for (int r = 0; r < m.count(); ++r)
                QCOMPARE(m.at(r).value("text").toString(), text);
        }
    }

    void randomListsEndAsGiven()
    {
        QRandomGenerator rng(11);
        KeyedRows m;
        QAbstractItemModelTester tester(&m, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QSignalSpy reset(&m, &QAbstractItemModel::modelReset);
        QStringList keys;
        int next = 0;
        for (int step = 0; step < 400; ++step) {
            const int edits = 1 + int(rng.bounded(4));
            for (int e = 0; e < edits; ++e) {
                switch (rng.bounded(4)) {
                case 0: keys.insert(rng.bounded(keys.size() + 1), QString::number(next++)); break;
                case 1:
                    if (!keys.isEmpty())
                        keys.removeAt(rng.bounded(keys.size()));
                    break;
                case 2:
                    if (keys.size() > 1)
                        keys.move(rng.bounded(keys.size()), rng.bounded(keys.size()));
                    break;
                default: break;  // texts only
                }
            }
            const QString text = QString::number(rng.bounded(3));
            m.replace(rowsOf(keys, text));
            QCOMPARE(keysOf(m), keys);
            for (int r = 0; r < m.count(); ++r)
                QCOMPARE(m.at(r).value("text").toString(), text);
        }
        QCOMPARE(reset.count(), 0);
    }
};

QTEST_GUILESS_MAIN(StableRowsTest)
#include "test_stable_rows.moc"
