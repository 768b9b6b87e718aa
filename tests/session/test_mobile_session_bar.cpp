// The touch session bar's zoom group: the percentage it shows and when its
// buttons are enabled, stepping the session's real view controller.
#include "session/mobile_session_bar.h"
#include "session/screen_view_controller.h"

#include <QtTest>

// Each case passes the controller's scale to the bar and the bar's factor back to zoomBy, so the
// limits come from the controller and the bar only has to agree with them.
class MobileSessionBarTest : public QObject {
    Q_OBJECT
private slots:
    void zoomStepsUpAndDown()
    {
        ScreenViewController view;
        view.setLayout(QSizeF(1000, 600), _containRect(QSizeF(1000, 600), 16.0 / 9.0));
        SessionBarTexts bar;
        QCOMPARE(bar.zoomText(view.scale()), QStringLiteral("100%"));
        QVERIFY(!bar.canZoomOut(view.scale()));

        QStringList up;
        while (bar.canZoomIn(view.scale())) {
            view.zoomBy(bar.zoomInFactor());
            up << bar.zoomText(view.scale());
        }
        // Each step multiplies by 1.5: 3.375 shows as 338%, 7.59375 as 759%, and the next product,
        // about 11.4, is held at 8.
        QCOMPARE(up, (QStringList{"150%", "225%", "338%", "506%", "759%", "800%"}));

        QStringList down;
        while (bar.canZoomOut(view.scale())) {
            view.zoomBy(bar.zoomOutFactor());
            down << bar.zoomText(view.scale());
        }
        // Going down from the capped 8 gives new values, 8 / 1.5 = 5.33 and so on, until 1.053 /
        // 1.5 is held at 1.
        QCOMPARE(down, (QStringList{"533%", "356%", "237%", "158%", "105%", "100%"}));
        QVERIFY(bar.canZoomIn(view.scale()));
    }

    void plusThenMinusIsBackAtOneWithMinusDisabled()
    {
        ScreenViewController view;
        SessionBarTexts bar;
        view.zoomBy(bar.zoomInFactor());
        view.zoomBy(bar.zoomOutFactor());
        QCOMPARE(bar.zoomText(view.scale()), QStringLiteral("100%"));
        // The text alone would hide a scale a rounding error above 1, which could leave minus
        // enabled.
        QVERIFY(!bar.canZoomOut(view.scale()));
    }

    void percentRoundsHalvesAwayFromZero_data()
    {
        QTest::addColumn<double>("scale");
        QTest::addColumn<QString>("text");
        // 112.5 is exact in binary, so this is a true tie; rounding halves to even would give
        // 112%.
        QTest::newRow("1.125") << 1.125 << "113%";
        QTest::newRow("2.375") << 2.375 << "238%";
        QTest::newRow("8") << 8.0 << "800%";
    }
    void percentRoundsHalvesAwayFromZero()
    {
        QFETCH(double, scale);
        QFETCH(QString, text);
        QCOMPARE(zoomPercentText(scale), text);
    }

    void keyboardButtonTexts()
    {
        SessionBarTexts bar;
        QCOMPARE(bar.keyboardTip(false), QStringLiteral("Tastatura"));
        QCOMPARE(bar.keyboardTip(true), QStringLiteral("Sakrij tastaturu"));
    }
};

QTEST_GUILESS_MAIN(MobileSessionBarTest)
#include "test_mobile_session_bar.moc"
