// Zoom and pan geometry of the remote screen view.

#include "session/screen_view_controller.h"

#include <QSignalSpy>
#include <QtTest>

namespace {

// A controller laid out the way the view lays it out: the view size and the
// contain rectangle of the image's aspect ratio.
struct Laid {
    // The layout is set inside the constructor, before a test can attach a signal spy, so the
    // notification counts below start from a controller that already has its geometry.
    explicit Laid(QSizeF view, QSizeF image = QSizeF())
    {
        c.setLayout(view, _containRect(view, imageAspect(image)));
    }
    ScreenViewController c;
};

// The tolerance is absolute, which suits view pixels and 0 to 1 fractions alike; expected values
// such as 1600.0 / 3 have no exact double.
bool near(double a, double b) { return std::abs(a - b) < 1e-6; }
bool near(QPointF a, QPointF b) { return near(a.x(), b.x()) && near(a.y(), b.y()); }

}  // namespace

class TestScreenViewController : public QObject {
    Q_OBJECT

private slots:
    void containRect_data()
    {
        QTest::addColumn<QSizeF>("view");
        QTest::addColumn<QSizeF>("image");
        QTest::addColumn<QRectF>("expected");
        // The width limits the fit: 1000 / (16/9) = 562.5 high, leaving (600 - 562.5) / 2 = 18.75
        // above and below.
        QTest::newRow("wide frame in 1000x600") << QSizeF(1000, 600) << QSizeF(1920, 1080)
                                                << QRectF(QPointF(0, 18.75), QPointF(1000, 581.25));
        // Here the height limits: 600 × 16/9 is 1066.67 wide, so the rectangle reaches 1600/3 =
        // 533.33 to each side of the view's centre at 800.
        QTest::newRow("unknown size uses 16/9") << QSizeF(1600, 600) << QSizeF()
                                                << QRectF(QPointF(800 - 1600.0 / 3, 0), QPointF(800 + 1600.0 / 3, 600));
        // A height of 0 gives no usable ratio. The view is itself 16/9, so the fallback fills it
        // exactly.
        QTest::newRow("zero height image uses 16/9") << QSizeF(1600, 900) << QSizeF(100, 0)
                                                     << QRectF(0, 0, 1600, 900);
        // The ratio is 600/1200 = 0.5, so the full height of 600 allows a width of 300, centred
        // from 350 to 650.
        QTest::newRow("tall frame") << QSizeF(1000, 600) << QSizeF(600, 1200)
                                    << QRectF(QPointF(350, 0), QPointF(650, 600));
        QTest::newRow("zero width view") << QSizeF(0, 600) << QSizeF(1920, 1080) << QRectF();
        QTest::newRow("zero height view") << QSizeF(800, 0) << QSizeF(1920, 1080) << QRectF();
    }
    void containRect()
    {
        QFETCH(QSizeF, view);
        QFETCH(QSizeF, image);
        QFETCH(QRectF, expected);
        const QRectF r = _containRect(view, imageAspect(image));
        QVERIFY2(near(r.left(), expected.left()) && near(r.top(), expected.top())
                     && near(r.right(), expected.right()) && near(r.bottom(), expected.bottom()),
                 qPrintable(QString("got %1,%2 %3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom())));
    }

    // View 1000 x 600 with a 1920 x 1080 image, at zoom 1 and after zoomAt((250,150), 2).
    void pointMapping_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("view");
        QTest::addColumn<QPointF>("normalized");
        QTest::addColumn<bool>("inside");
        QTest::newRow("centre") << 1.0 << QPointF(500, 300) << QPointF(0.5, 0.5) << true;
        // The point lies above the image, whose top edge is at 18.75. The two answers differ on
        // purpose: the mapping clamps to the nearest edge, while imageContains says the point is
        // outside.
        QTest::newRow("letterbox clamps to top") << 1.0 << QPointF(500, 10) << QPointF(0.5, 0.0) << false;
        QTest::newRow("top edge included") << 1.0 << QPointF(0, 18.75) << QPointF(0, 0) << true;
        // The image is half-open: the left and top edges belong to it, the right and bottom edges
        // do not, though they still map to 1.
        QTest::newRow("right edge excluded") << 1.0 << QPointF(1000, 300) << QPointF(1, 0.5) << false;
        QTest::newRow("bottom edge excluded") << 1.0 << QPointF(500, 581.25) << QPointF(0.5, 1) << false;
        QTest::newRow("zoomed focal") << 2.0 << QPointF(250, 150) << QPointF(0.25, (150 - 18.75) / 562.5) << true;
        // At zoom 2 about (250,150), the view's corner shows the image point half as far from the
        // focal point: (250 - 250/2, 150 - 150/2) = (125, 75).
        QTest::newRow("zoomed corner") << 2.0 << QPointF(0, 0) << QPointF(0.125, (75 - 18.75) / 562.5) << true;
    }
    void pointMapping()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, view);
        QFETCH(QPointF, normalized);
        QFETCH(bool, inside);
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        if (zoom != 1.0)
            l.c.zoomAt(QPointF(250, 150), zoom);
        QVERIFY2(near(l.c.toNormalized(view), normalized),
                 qPrintable(QString("got %1,%2").arg(l.c.toNormalized(view).x()).arg(l.c.toNormalized(view).y())));
        QCOMPARE(l.c.imageContains(view), inside);
    }

    void zoomAtKeepsFocalAndPanStopsAtEdge()
    {
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        QSignalSpy spy(&l.c, &ScreenViewController::changed);
        l.c.zoomAt(QPointF(250, 150), 2);
        QCOMPARE(l.c.scale(), 2.0);
        // The offset is measured from a scaling about the view's centre (500,300). Doubling moves
        // x = 250 to 500 + (250 - 500) × 2 = 0, so an offset of 250 brings it back; for y the same
        // sum gives 150.
        QVERIFY(near(l.c.offset(), QPointF(250, 150)));
        QVERIFY(near(l.c.toImagePoint(QPointF(250, 150)), QPointF(250, 150)));
        l.c.panBy(QPointF(1000, 0));
        // The zoomed image is 2000 wide in a view of 1000, so it can shift by (2000 - 1000) / 2 =
        // 500 at most; 250 + 1000 is cut to that.
        QVERIFY(near(l.c.offset().x(), 500));  // image's left edge on the view's left edge
        QCOMPARE(spy.count(), 2);
        // The other way, the right edge stops on the view's right edge.
        l.c.panBy(QPointF(-5000, 0));
        QVERIFY(near(l.c.offset().x(), -500));
        // Vertically the zoomed image (1125 tall) covers the view from edge to edge.
        l.c.panBy(QPointF(0, 5000));
        // The limit is (1125 - 600) / 2 = 262.5. It follows the zoomed image's own height, so it
        // differs from the horizontal one.
        QVERIFY(near(l.c.offset().y(), 262.5));
        l.c.panBy(QPointF(0, -5000));
        QVERIFY(near(l.c.offset().y(), -262.5));
    }

    void zoomLimits_data()
    {
        QTest::addColumn<QList<double>>("factors");
        QTest::addColumn<double>("scale");
        QTest::newRow("out below 1") << QList<double>{2.0 / 3} << 1.0;
        QTest::newRow("in beyond 8") << QList<double>{4, 4} << 8.0;
        QTest::newRow("plus then minus") << QList<double>{1.5, 2.0 / 3} << 1.0;
        // 1.5 to the fifth power is 7.59375, still under the limit of 8; a sixth step would give
        // about 11.39 and stops at 8.
        QTest::newRow("five plus") << QList<double>{1.5, 1.5, 1.5, 1.5, 1.5} << 7.59375;
        QTest::newRow("six plus") << QList<double>{1.5, 1.5, 1.5, 1.5, 1.5, 1.5} << 8.0;
    }
    void zoomLimits()
    {
        QFETCH(QList<double>, factors);
        QFETCH(double, scale);
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        for (double f : factors)
            l.c.zoomBy(f);
        QVERIFY(near(l.c.scale(), scale));
        // At zoom 1 the image fits inside the view, so there is no room to pan and the offset must
        // be back at zero.
        if (near(scale, 1.0))
            QCOMPARE(l.c.offset(), QPointF(0, 0));
    }

    void zoomByIsAboutTheCentre()
    {
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        l.c.zoomBy(1.5);
        QVERIFY(near(l.c.toImagePoint(QPointF(500, 300)), QPointF(500, 300)));
        QVERIFY(near(l.c.offset(), QPointF(0, 0)));
    }

    void panAtZoomOneChangesNothingButNotifies()
    {
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        QSignalSpy spy(&l.c, &ScreenViewController::changed);
        // The whole move is clamped away, yet the signal still fires once: listeners can't take it
        // as proof that the offset changed.
        l.c.panBy(QPointF(40, -30));
        QCOMPARE(l.c.offset(), QPointF(0, 0));
        QCOMPARE(spy.count(), 1);
    }

    void emptyViewNormalizesToCentre()
    {
        // One zero side is enough to make the image rectangle empty. Mapping must then avoid
        // dividing by its size, and answers with the centre for points in and out of the view.
        Laid l(QSizeF(0, 600), QSizeF(1920, 1080));
        QCOMPARE(l.c.imageRect(), QRectF());
        for (QPointF p : {QPointF(0, 0), QPointF(10, 10), QPointF(-5, 700)}) {
            QCOMPARE(l.c.toNormalized(p), QPointF(0.5, 0.5));
            QVERIFY(!l.c.imageContains(p));
        }
    }

    void setLayoutReclampsWithoutNotifying()
    {
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        l.c.zoomAt(QPointF(250, 150), 2);
        QSignalSpy spy(&l.c, &ScreenViewController::changed);
        // The window shrinks: the pan is clamped to the new bounds, silently.
        const QSizeF small(500, 300);
        l.c.setLayout(small, _containRect(small, 16.0 / 9));
        // At zoom 2 the 500 × 281.25 image becomes 1000 × 562.5, so the limits are 250 and (562.5
        // - 300) / 2 = 131.25. The old offset (250,150) keeps its x and loses 18.75 in y.
        QVERIFY(near(l.c.offset(), QPointF(250, 131.25)));
        QCOMPARE(spy.count(), 0);
        // Same layout again: nothing changes.
        l.c.setLayout(small, _containRect(small, 16.0 / 9));
        QCOMPARE(spy.count(), 0);
    }

    void resetReturnsToZoomOne()
    {
        Laid l(QSizeF(1000, 600), QSizeF(1920, 1080));
        // This leaves both scale and offset away from their defaults, so the reset has two values
        // to restore and still notifies once.
        l.c.zoomAt(QPointF(100, 100), 5);
        QSignalSpy spy(&l.c, &ScreenViewController::changed);
        l.c.reset();
        QCOMPARE(l.c.scale(), 1.0);
        QCOMPARE(l.c.offset(), QPointF(0, 0));
        QCOMPARE(spy.count(), 1);
    }
};

QTEST_GUILESS_MAIN(TestScreenViewController)
#include "test_screen_view_controller.moc"
