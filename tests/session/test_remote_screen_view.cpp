// The remote screen view item: frames decoded off the UI thread (newest
// wins), drawn under the controller's transform, pointer events turned into
// input, keys handed to the key handler, focus loss reported.

#include "core/clock.h"
#include "platform/haptics.h"
#include "session/key_handler.h"
#include "session/pointer_input.h"
#include "session/remote_screen_view.h"
#include "session/ripple_item.h"
#include "session/screen_view_controller.h"

#include <QBuffer>
#include <QPainter>
#include <QPointingDevice>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QtTest>

#include <turbojpeg.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>

namespace {

// A JPEG of `size` whose left half is `left` and right half `right`.
QByteArray jpeg(QSize size, QColor left, QColor right = QColor())
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    p.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()),
               right.isValid() ? right : left);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPG", 90);
    return bytes;
}

// A JPEG of `size` with the given TurboJPEG chroma subsampling (grey too),
// made of vertical bands of `colors`, equally wide, left to right.
QByteArray jpegWith(QSize size, int subsampling, const QList<QColor>& colors)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    const int n = int(colors.size());
    for (int i = 0; i < n; ++i)
        p.fillRect(QRect(size.width() * i / n, 0, size.width() * (i + 1) / n - size.width() * i / n, size.height()),
                   colors[i]);
    p.end();
    tjhandle h = tjInitCompress();
    unsigned char* out = nullptr;
    unsigned long length = 0;
    const int ok = tjCompress2(h, image.constBits(), size.width(), int(image.bytesPerLine()), size.height(),
                               TJPF_BGRX, &out, &length, subsampling, 92, 0);
    QByteArray bytes = ok == 0 ? QByteArray(reinterpret_cast<const char*>(out), qsizetype(length)) : QByteArray();
    tjFree(out);
    tjDestroy(h);
    return bytes;
}

// Four bands across a frame: red, green, blue, yellow.
const QList<QColor> fourBands{Qt::red, Qt::green, Qt::blue, Qt::yellow};
QColor bandAt(double x) { return fourBands[std::clamp(int(x * 4), 0, 3)]; }

class NoHaptics final : public Haptics {
public:
    void mediumImpact() override {}
};

class RecordingKeys final : public QObject, public KeyHandler {
    Q_OBJECT
    Q_INTERFACES(KeyHandler)

public:
    bool handleKey(QKeyEvent* event) override
    {
        events << QString("%1 %2").arg(event->type() == QEvent::KeyPress ? "press" : "release").arg(event->key());
        return true;
    }
    QStringList events;
};

// A parent that takes the mouse grab from its children on a move once
// `steal` is set, the way a Flickable takes a drag.
class GrabThief : public QQuickItem {
public:
    using QQuickItem::QQuickItem;
    bool steal = false;

protected:
    bool childMouseEventFilter(QQuickItem*, QEvent* event) override
    {
        if (steal && event->type() == QEvent::MouseMove) {
            grabMouse();
            return true;
        }
        return false;
    }

public:
    void enableFilter() { setFiltersChildMouseEvents(true); }
};

bool similar(QColor a, QColor b) { return qAbs(a.red() - b.red()) < 24 && qAbs(a.green() - b.green()) < 24 && qAbs(a.blue() - b.blue()) < 24; }

// A window holding a view of 640 x 360 over the whole of it, on a ManualClock.
struct Stage {
    Stage(QSize viewSize = QSize(640, 360))
    {
        window.resize(viewSize);
        view = new RemoteScreenView(window.contentItem());
        view->setSize(viewSize);
        view->setController(&controller);
        view->useClock(clock, haptics);
        view->setInputSink([this](const Json& m) { sent.push_back(m); });
        other = new QQuickItem(window.contentItem());
    }
    void show()
    {
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
    // Feeds a frame and waits until its picture is taken.
    bool frame(const QByteArray& bytes)
    {
        QSignalSpy ready(view, &RemoteScreenView::pictureReady);
        view->showFrame(bytes);
        return ready.wait(5000);
    }
    QColor pixel(QPoint at)
    {
        const QImage shot = window.grabWindow();
        return shot.pixelColor(at);
    }
    QStringList kinds() const
    {
        QStringList out;
        for (const Json& m : sent)
            out << QString::fromStdString(m["kind"].get<std::string>());
        return out;
    }

    ManualClock clock;
    NoHaptics haptics;
    ScreenViewController controller;
    QQuickWindow window;
    RemoteScreenView* view = nullptr;
    QQuickItem* other = nullptr;
    std::vector<Json> sent;
};

}  // namespace

class TestRemoteScreenView : public QObject {
    Q_OBJECT

private slots:
    void scaleDenominator_data()
    {
        QTest::addColumn<QSize>("frame");
        QTest::addColumn<QSizeF>("target");
        QTest::addColumn<int>("denominator");
        QTest::newRow("not laid out") << QSize(1920, 1080) << QSizeF() << 1;
        QTest::newRow("shown at full size") << QSize(1920, 1080) << QSizeF(1920, 1080) << 1;
        QTest::newRow("a bit smaller") << QSize(1920, 1080) << QSizeF(1000, 562.5) << 1;
        QTest::newRow("half") << QSize(1920, 1080) << QSizeF(960, 540) << 2;
        QTest::newRow("under a quarter") << QSize(1920, 1080) << QSizeF(400, 225) << 4;
        QTest::newRow("odd sizes round up") << QSize(1921, 1081) << QSizeF(961, 541) << 2;
        QTest::newRow("zoomed in") << QSize(1920, 1080) << QSizeF(3840, 2160) << 1;
    }
    void scaleDenominator()
    {
        QFETCH(QSize, frame);
        QFETCH(QSizeF, target);
        QFETCH(int, denominator);
        QCOMPARE(jpegScaleDenominator(frame, target), denominator);
    }

    // Without a GPU the picture is made at the drawn size on the decoder
    // thread and drawn 1:1: a smaller window gets a smaller picture, from the
    // DCT scale that still covers it (never a smaller one enlarged).
    void pictureIsMadeAtTheDrawnSize_data()
    {
        QTest::addColumn<QSize>("viewSize");
        QTest::addColumn<int>("denominator");
        QTest::newRow("1920x1080") << QSize(1920, 1080) << 1;
        QTest::newRow("1280x720") << QSize(1280, 720) << 1;
        QTest::newRow("960x540") << QSize(960, 540) << 2;
        QTest::newRow("640x360") << QSize(640, 360) << 2;
        QTest::newRow("480x270") << QSize(480, 270) << 4;
    }
    void pictureIsMadeAtTheDrawnSize()
    {
        QFETCH(QSize, viewSize);
        QFETCH(int, denominator);
        Stage s(viewSize);
        s.view->setImageSize(QSizeF(1920, 1080));
        s.show();
        if (s.window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("needs the software scene graph backend");
        if (s.window.effectiveDevicePixelRatio() != 1)
            QSKIP("the sizes below are for a device pixel ratio of 1");
        QVERIFY(s.view->scalesOnDecoder());
        QVERIFY(s.frame(jpegWith(QSize(1920, 1080), TJSAMP_420, fourBands)));
        QCOMPARE(s.view->pictureSize(), viewSize);
        QCOMPARE(s.view->pictureRect(), QRectF(QPointF(0, 0), QSizeF(viewSize)));
        QCOMPARE(s.view->pictureDenominator(), denominator);
        for (double x : {0.1, 0.4, 0.6, 0.9})
            QVERIFY(similar(s.pixel(QPoint(int(x * viewSize.width()), viewSize.height() / 2)), bandAt(x)));
    }

    // Resizing, zooming and panning make the last frame's picture again for
    // the new geometry at once (no new frame comes), from the visible part
    // only, and what is shown under each point is what the pointer geometry
    // sends for that point.
    void resizeZoomAndPanShowTheRightPictureAtOnce()
    {
        Stage s(QSize(1280, 720));
        s.window.resize(1600, 900);
        s.view->setImageSize(QSizeF(1920, 1080));
        s.show();
        if (s.window.effectiveDevicePixelRatio() != 1)
            QSKIP("the sizes below are for a device pixel ratio of 1");
        QVERIFY(s.frame(jpegWith(QSize(1920, 1080), TJSAMP_420, fourBands)));
        QCOMPARE(s.view->pictureSize(), QSize(1280, 720));
        // `all`: every point of the image shows, else only those the picture
        // on screen covers (after a pan, the previous one until its own comes).
        auto check = [&](const char* step, bool all) {
            for (int x = 10; x < int(s.view->width()); x += 37) {
                const QPointF v(x, s.view->height() / 2);
                if (!s.controller.imageContains(v))
                    continue;  // beside the picture
                if (!all && !s.view->pictureRect().adjusted(1, 1, -1, -1).contains(v))
                    continue;
                const double remote = s.controller.toNormalized(v).x();
                if (std::abs(remote * 4 - std::round(remote * 4)) < 0.01)
                    continue;  // on a band's edge
                const QColor seen = s.pixel(v.toPoint());
                if (!similar(seen, bandAt(remote))) {
                    qWarning("%s: view x %d shows %s, the pointer would send x %.4f", step, x,
                             qPrintable(seen.name()), remote);
                    return false;
                }
            }
            return true;
        };
        struct Step {
            const char* name;
            std::function<void()> change;
            QSize picture;
        };
        const Step steps[] = {
            {"smaller", [&] { s.view->setSize(QSizeF(960, 540)); }, QSize(960, 540)},
            {"larger", [&] { s.view->setSize(QSizeF(1600, 900)); }, QSize(1600, 900)},
            {"zoom 3", [&] { s.controller.zoomAt(QPointF(500, 300), 3); }, QSize(1600, 900)},
            {"pan", [&] { s.controller.panBy(QPointF(-333.3, 71.7)); }, QSize(1600, 900)},
            {"zoom 8", [&] { s.controller.zoomAt(QPointF(1210.5, 400.25), 8); }, QSize(1600, 900)},
            {"wide view", [&] { s.view->setSize(QSizeF(1600, 450)); }, QSize(1600, 450)},
            {"back to 1", [&] { s.controller.reset(); }, QSize(800, 450)},
        };
        for (const Step& step : steps) {
            const std::int64_t before = s.view->frameStats().rerendered;
            step.change();
            // At once the previous picture is drawn over its new place.
            QVERIFY2(check(step.name, false), step.name);
            // Then the kept frame's picture for the new geometry: the drawn
            // size (its edges on whole decoded pixels may reach a little past
            // the view when zoomed), 1:1.
            QTRY_VERIFY_WITH_TIMEOUT(s.view->frameStats().rerendered > before, 5000);
            QCOMPARE(s.view->pictureTarget().size, step.picture);
            const QPointF c = s.controller._center();
            const QRectF image = s.controller.imageRect();
            const QRectF visible = QRectF(c + s.controller.offset() + s.controller.scale() * (image.topLeft() - c),
                                          image.size() * s.controller.scale())
                                       .intersected(QRectF(QPointF(0, 0), s.view->size()));
            QVERIFY(s.view->pictureRect().adjusted(-0.5, -0.5, 0.5, 0.5).contains(visible));
            QVERIFY(s.view->pictureSize().width() - step.picture.width() <= 16);
            QVERIFY(s.view->pictureSize().height() - step.picture.height() <= 16);
            QCOMPARE(s.view->pictureRect().size(), QSizeF(s.view->pictureSize()));
            QVERIFY2(check(step.name, true), step.name);
        }
        QCOMPARE(s.view->frameStats().received, 1);
        QCOMPARE(s.view->frameStats().decoded, 1);
    }

    // Until the picture for a new pan or zoom comes (one decoder round trip),
    // the part of the image that the previous picture does not cover shows
    // that picture stretched over the whole visible part, never the empty
    // window behind it; then the new picture covers it all.
    void uncoveredStripShowsTheStretchedPictureMeanwhile_data()
    {
        QTest::addColumn<double>("zoom");       // before
        QTest::addColumn<QPointF>("pan");       // the change: a pan ...
        QTest::addColumn<double>("zoomAfter");  // ... or, if not 0, this zoom
        QTest::newRow("pan right and down") << 2.0 << QPointF(150, 60) << 0.0;
        QTest::newRow("pan left and up") << 2.0 << QPointF(-150, -60) << 0.0;
        QTest::newRow("zoom out") << 3.0 << QPointF() << 1.0;
    }
    void uncoveredStripShowsTheStretchedPictureMeanwhile()
    {
        QFETCH(double, zoom);
        QFETCH(QPointF, pan);
        QFETCH(double, zoomAfter);
        Stage s(QSize(640, 360));
        s.view->setImageSize(QSizeF(1920, 1080));
        s.show();
        if (s.window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("needs the software scene graph backend");
        // Bands across and down, so that a picture in the wrong place shows.
        QImage frame(1920, 1080, QImage::Format_RGB32);
        QPainter p(&frame);
        for (int i = 0; i < 8; ++i)
            for (int j = 0; j < 4; ++j)
                p.fillRect(QRect(i * 240, j * 270, 240, 270), QColor::fromHsv((i * 45 + j * 90) % 360, 220, 230));
        p.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        frame.save(&buffer, "JPG", 95);
        QVERIFY(s.frame(bytes));
        s.controller.zoomAt(QPointF(320, 180), zoom);
        QTRY_VERIFY_WITH_TIMEOUT(s.view->frameStats().rerendered >= 1 && !s.view->decoderBusy(), 5000);
        QCOMPARE(s.view->pictureRect().size() * s.window.effectiveDevicePixelRatio(), QSizeF(s.view->pictureSize()));
        const QImage previous = s.view->picture();
        const std::int64_t rerendered = s.view->frameStats().rerendered;

        if (zoomAfter > 0)
            s.controller.zoomAt(QPointF(320, 180), zoomAfter);
        else
            s.controller.panBy(pan);
        // At once (the new picture cannot have come: no event was processed).
        QCOMPARE(s.view->frameStats().rerendered, rerendered);
        const QPointF c = s.controller._center();
        const QRectF image = s.controller.imageRect();
        const QRectF visible = QRectF(c + s.controller.offset() + s.controller.scale() * (image.topLeft() - c),
                                      image.size() * s.controller.scale())
                                   .intersected(QRectF(QPointF(0, 0), s.view->size()));
        const QRectF covered = s.view->pictureRect();
        const QImage shot = s.window.grabWindow();
        const double dpr = s.window.effectiveDevicePixelRatio();
        int checked = 0;
        for (double x = visible.left() + 3; x < visible.right() - 3; x += 23) {
            for (double y = visible.top() + 3; y < visible.bottom() - 3; y += 19) {
                if (covered.adjusted(-3, -3, 3, 3).contains(QPointF(x, y)))
                    continue;  // the previous picture at its exact place
                // The previous picture stretched over the visible part.
                const QPointF at((x - visible.left()) / visible.width() * previous.width(),
                                 (y - visible.top()) / visible.height() * previous.height());
                const QColor expected = previous.pixelColor(
                    std::clamp(int(at.x()), 0, previous.width() - 1), std::clamp(int(at.y()), 0, previous.height() - 1));
                const QColor seen = shot.pixelColor(int(x * dpr), int(y * dpr));
                // Away from the bands' edges of the stretched picture.
                bool edge = false;
                for (int dx : {-3, 3})
                    for (int dy : {-3, 3})
                        edge = edge
                            || previous.pixelColor(std::clamp(int(at.x()) + dx, 0, previous.width() - 1),
                                                   std::clamp(int(at.y()) + dy, 0, previous.height() - 1))
                                != expected;
                if (edge)
                    continue;
                QVERIFY2(similar(seen, expected), qPrintable(QString("view (%1, %2) shows %3, not %4")
                                                                  .arg(x)
                                                                  .arg(y)
                                                                  .arg(seen.name(), expected.name())));
                ++checked;
            }
        }
        QVERIFY2(checked >= 10, qPrintable(QString("%1 points of the strip checked").arg(checked)));
        // Then the picture for the new place covers the whole visible part.
        QTRY_VERIFY_WITH_TIMEOUT(s.view->frameStats().rerendered > rerendered && !s.view->decoderBusy(), 5000);
        QVERIFY(s.view->pictureRect().adjusted(-0.5, -0.5, 0.5, 0.5).contains(visible));
        QCOMPARE(s.view->frameStats().received, 1);
    }

    // At a device pixel ratio of 2 (the run with QT_SCALE_FACTOR=2; at 1 in
    // the ordinary run) the picture is made at device pixels and drawn 1:1,
    // while the pointer geometry stays in the view's own units.
    void pictureIsMadeAtDevicePixels()
    {
        Stage s(QSize(640, 360));
        s.view->setImageSize(QSizeF(1920, 1080));
        s.show();
        if (s.window.rendererInterface()->graphicsApi() != QSGRendererInterface::Software)
            QSKIP("needs the software scene graph backend");
        const double dpr = s.window.effectiveDevicePixelRatio();
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR"))
            QCOMPARE(dpr, qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
        QVERIFY(s.frame(jpegWith(QSize(1920, 1080), TJSAMP_420, fourBands)));
        const QSize device = (QSizeF(640, 360) * dpr).toSize();
        QCOMPARE(s.view->pictureTarget().size, device);
        QCOMPARE(s.view->pictureSize(), device);
        QCOMPARE(s.view->pictureDenominator(), jpegScaleDenominator(QSize(1920, 1080), QSizeF(device)));
        QCOMPARE(s.view->pictureRect(), QRectF(0, 0, 640, 360));
        // Drawn 1:1: each device pixel is the picture's own, up to the bands' edges.
        QImage shot = s.window.grabWindow();
        QCOMPARE(shot.size(), device);
        const QImage picture = s.view->picture();
        for (int x = 0; x < device.width(); x += 7)
            QCOMPARE(shot.pixel(x, device.height() / 2), picture.pixel(x, device.height() / 2));
        for (double x : {0.1, 0.4, 0.6, 0.9})
            QVERIFY(similar(shot.pixelColor(int(x * device.width()), device.height() / 2), bandAt(x)));

        // The pointer: a click a quarter across and down is at (0.25, 0.25).
        auto clickAt = [&](QPoint at) {
            s.sent.clear();
            QTest::mousePress(&s.window, Qt::LeftButton, {}, at);
            QTest::mouseRelease(&s.window, Qt::LeftButton, {}, at);
            for (const Json& m : s.sent)
                if (m["kind"] == "down")
                    return QPointF(m["x"].get<double>(), m["y"].get<double>());
            return QPointF(-1, -1);
        };
        QCOMPARE(clickAt(QPoint(160, 90)), QPointF(0.25, 0.25));
        // Zoomed 2 about the middle: the same point is at (0.375, 0.375), as
        // the controller maps it, and the picture is still device pixels.
        s.controller.zoomAt(QPointF(320, 180), 2);
        QTRY_VERIFY_WITH_TIMEOUT(s.view->frameStats().rerendered >= 1, 5000);
        QTRY_COMPARE_WITH_TIMEOUT(s.view->pictureRect().size() * dpr, QSizeF(s.view->pictureSize()), 5000);
        QCOMPARE(s.view->pictureTarget().size, device);
        QCOMPARE(clickAt(QPoint(160, 90)), QPointF(0.375, 0.375));
        QCOMPARE(s.controller.toNormalized(QPointF(160, 90)), QPointF(0.375, 0.375));
        shot = s.window.grabWindow();
        for (double x : {0.05, 0.45, 0.55, 0.95}) {
            const double remote = s.controller.toNormalized(QPointF(x * 640, 180)).x();
            QVERIFY(similar(shot.pixelColor(int(x * device.width()), device.height() / 2), bandAt(remote)));
        }
    }

    // With the scaling left to the scene graph (the way for a GPU) the
    // picture is the whole frame at the DCT scale that covers its drawn
    // size, drawn over the whole image rectangle.
    void sceneGraphScalingKeepsTheWholeFrame()
    {
        Stage s(QSize(1280, 720));
        s.view->setPictureScaling(RemoteScreenView::PictureScaling::sceneGraph);
        s.view->setImageSize(QSizeF(1920, 1080));
        s.show();
        if (s.window.effectiveDevicePixelRatio() != 1)
            QSKIP("the sizes below are for a device pixel ratio of 1");
        QVERIFY(!s.view->scalesOnDecoder());
        QVERIFY(s.frame(jpegWith(QSize(1920, 1080), TJSAMP_420, fourBands)));
        QCOMPARE(s.view->pictureSize(), QSize(1920, 1080));
        QCOMPARE(s.view->pictureRect(), QRectF(0, 0, 1280, 720));
        for (double x : {0.1, 0.4, 0.6, 0.9})
            QVERIFY(similar(s.pixel(QPoint(int(x * 1280), 360)), bandAt(x)));
        s.view->setSize(QSizeF(480, 270));
        QTRY_COMPARE_WITH_TIMEOUT(s.view->pictureSize(), QSize(480, 270), 5000);
        QCOMPARE(s.view->pictureDenominator(), 4);
        s.controller.zoomBy(4);
        QTRY_COMPARE_WITH_TIMEOUT(s.view->pictureSize(), QSize(1920, 1080), 5000);
        QCOMPARE(s.view->frameStats().received, 1);
        // The switch back makes the visible part at the drawn size.
        s.view->setPictureScaling(RemoteScreenView::PictureScaling::decoder);
        QTRY_COMPARE_WITH_TIMEOUT(s.view->pictureTarget().size, QSize(480, 270), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(s.view->pictureSize().width() < 500, 5000);
    }

    // Frames that are not 4:2:0 show right too, drawn 1:1 and scaled.
    void everyChromaSubsamplingShows_data()
    {
        QTest::addColumn<int>("subsampling");
        QTest::addColumn<QSize>("viewSize");
        for (const auto& [name, subsampling] :
             {std::pair{"4:2:0", int(TJSAMP_420)}, {"4:2:2", TJSAMP_422}, {"4:4:4", TJSAMP_444},
              {"4:4:0", TJSAMP_440}, {"4:1:1", TJSAMP_411}, {"grey", TJSAMP_GRAY}}) {
            QTest::addRow("%s 1:1", name) << subsampling << QSize(640, 360);
            QTest::addRow("%s scaled", name) << subsampling << QSize(500, 282);
            QTest::addRow("%s half", name) << subsampling << QSize(320, 180);
        }
    }
    void everyChromaSubsamplingShows()
    {
        QFETCH(int, subsampling);
        QFETCH(QSize, viewSize);
        Stage s(viewSize);
        s.view->setImageSize(QSizeF(640, 360));
        s.show();
        const QList<QColor> colors = subsampling == TJSAMP_GRAY
            ? QList<QColor>{QColor(20, 20, 20), QColor(90, 90, 90), QColor(160, 160, 160), QColor(235, 235, 235)}
            : QList<QColor>{QColor(200, 30, 30), QColor(30, 160, 60), QColor(40, 60, 210), QColor(230, 220, 40)};
        const QByteArray bytes = jpegWith(QSize(640, 360), subsampling, colors);
        QVERIFY(!bytes.isEmpty());
        QVERIFY(s.frame(bytes));
        QCOMPARE(s.view->pictureSize(), s.view->pictureTarget().size);
        for (int band = 0; band < 4; ++band) {
            const QPoint at(int((band + 0.5) * viewSize.width() / 4), viewSize.height() / 2);
            QVERIFY2(similar(s.pixel(at), colors[band]),
                     qPrintable(QString("band %1: %2").arg(band).arg(s.pixel(at).name())));
        }
    }

    void framesAreDrawnIntoTheContainRect()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        QVERIFY(s.frame(jpeg(QSize(1280, 720), Qt::red, Qt::blue)));
        QVERIFY(s.view->hasPicture());
        QCOMPARE(s.controller.imageRect(), QRectF(0, 0, 640, 360));
        QVERIFY(similar(s.pixel(QPoint(100, 180)), Qt::red));
        QVERIFY(similar(s.pixel(QPoint(540, 180)), Qt::blue));
    }

    void zoomAndPanOnlyMoveThePicture()
    {
        Stage s;
        s.view->setImageSize(QSizeF(640, 360));
        s.show();
        QVERIFY(s.frame(jpeg(QSize(640, 360), Qt::red, Qt::blue)));
        // Zoom 2 about the left quarter: the view shows layout x 80 to 380.
        s.controller.zoomAt(QPointF(160, 180), 2);
        QVERIFY(similar(s.pixel(QPoint(20, 180)), Qt::red));
        QVERIFY(similar(s.pixel(QPoint(460, 180)), Qt::red));  // layout x 310
        QVERIFY(similar(s.pixel(QPoint(500, 180)), Qt::blue));  // layout x 330
        s.controller.panBy(QPointF(-1000, 0));  // to the right edge: all blue
        QVERIFY(similar(s.pixel(QPoint(40, 180)), Qt::blue));
        QCOMPARE(s.view->frameStats().received, 1);
    }

    void newestFrameWinsAndStaleOnesAreDropped()
    {
        Stage s;
        s.view->setImageSize(QSizeF(320, 180));
        s.show();
        const QColor colors[] = {Qt::red, Qt::green, Qt::blue, Qt::yellow, Qt::magenta};
        QSignalSpy ready(s.view, &RemoteScreenView::pictureReady);
        // All five arrive before the event loop runs (a burst after a stall).
        for (QColor c : colors)
            s.view->showFrame(jpeg(QSize(320, 180), c));
        QTRY_COMPARE_WITH_TIMEOUT(ready.count(), 2, 5000);
        QTest::qWait(50);
        QCOMPARE(ready.count(), 2);  // the first and the newest, nothing in between
        QCOMPARE(s.view->frameStats().received, 5);
        QCOMPARE(s.view->frameStats().decoded, 2);
        QCOMPARE(s.view->frameStats().dropped, 3);
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::magenta));
    }

    void pictureBuffersAreReusedOnlyWhenNobodyHoldsThem()
    {
        Stage s;
        s.view->setImageSize(QSizeF(640, 360));
        s.show();
        QVERIFY(s.frame(jpeg(QSize(640, 360), Qt::red)));
        const QImage held = s.view->picture();  // someone keeps the first picture
        for (QColor c : {Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta, Qt::gray})
            QVERIFY(s.frame(jpeg(QSize(640, 360), c)));
        QVERIFY(similar(held.pixelColor(320, 180), Qt::red));
        QVERIFY(similar(s.view->picture().pixelColor(320, 180), Qt::gray));
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::gray));
    }

    void unreadableFrameKeepsThePreviousPicture()
    {
        Stage s;
        s.view->setImageSize(QSizeF(320, 180));
        s.show();
        QVERIFY(s.frame(jpeg(QSize(320, 180), Qt::green)));
        s.view->showFrame(QByteArray("\xff\xd8 not a picture", 16));
        QTRY_COMPARE_WITH_TIMEOUT(s.view->frameStats().failed, std::int64_t(1), 5000);
        QVERIFY(s.view->hasPicture());
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::green));
    }

    // A damaged frame costs that frame alone: the previous picture stays, and
    // the next good frame shows, even one of another size.
    void damagedFrameCostsOneFrame_data()
    {
        QTest::addColumn<QByteArray>("damaged");
        const QByteArray good = jpeg(QSize(320, 180), Qt::red);
        QByteArray scrambledHeader = good;
        for (int i = 2; i < 40; ++i)
            scrambledHeader[i] = char(0x5a);
        QByteArray scrambledScan = good;
        for (qsizetype i = scrambledScan.size() / 2; i < scrambledScan.size() - 2; ++i)
            scrambledScan[i] = char(0xff);
        QTest::newRow("start of image, then nothing readable") << QByteArray("\xff\xd8 not a picture", 16);
        QTest::newRow("header scrambled") << scrambledHeader;
        QTest::newRow("cut in the middle") << good.left(good.size() / 2);
        QTest::newRow("scan data scrambled") << scrambledScan;
    }
    void damagedFrameCostsOneFrame()
    {
        QFETCH(QByteArray, damaged);
        Stage s;
        s.view->setImageSize(QSizeF(320, 180));
        s.show();
        QVERIFY(s.frame(jpeg(QSize(320, 180), Qt::green)));
        QTRY_COMPARE(s.view->picturesShown(), std::int64_t(1));
        const std::int64_t shown = s.view->picturesShown();
        s.view->showFrame(damaged);
        QTRY_COMPARE_WITH_TIMEOUT(s.view->frameStats().failed, std::int64_t(1), 5000);
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::green));
        QCOMPARE(s.view->picturesShown(), shown);
        // The good frame before it is still there to be drawn at a new size.
        s.view->setSize(QSizeF(480, 270));
        QTRY_COMPARE_WITH_TIMEOUT(s.view->frameStats().rerendered, std::int64_t(1), 5000);
        QVERIFY(similar(s.pixel(QPoint(240, 135)), Qt::green));
        s.view->setSize(QSizeF(640, 360));
        QTRY_COMPARE_WITH_TIMEOUT(s.view->frameStats().rerendered, std::int64_t(2), 5000);
        // Drawn again at each size, which is no new frame for the fps.
        QTRY_COMPARE_WITH_TIMEOUT(s.view->pictureSize(), QSize(640, 360), 5000);
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::green));
        QCOMPARE(s.view->picturesShown(), shown);
        // The next good frames show, of another size too.
        QVERIFY(s.frame(jpeg(QSize(320, 180), Qt::blue)));
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::blue));
        s.view->setImageSize(QSizeF(640, 360));
        QVERIFY(s.frame(jpeg(QSize(640, 360), Qt::yellow)));
        QVERIFY(similar(s.pixel(QPoint(320, 180)), Qt::yellow));
        QCOMPARE(s.view->frameStats().failed, 1);
    }

    void smallViewDecodesScaledAndZoomDecodesAgain()
    {
        Stage s(QSize(480, 270));
        s.view->setImageSize(QSizeF(1920, 1080));
        s.show();
        const qreal dpr = s.window.effectiveDevicePixelRatio();
        QVERIFY(s.frame(jpeg(QSize(1920, 1080), Qt::red, Qt::blue)));
        const int expected = jpegScaleDenominator(QSize(1920, 1080), QSizeF(480, 270) * dpr);
        QCOMPARE(s.view->pictureDenominator(), expected);
        if (expected == 1)
            QSKIP("device pixel ratio leaves nothing to scale");
        // Zooming in past what the scaled decode holds decodes the kept frame
        // again at full size; no new frame is needed.
        QSignalSpy ready(s.view, &RemoteScreenView::pictureReady);
        s.controller.zoomBy(4);
        QVERIFY(ready.wait(5000));
        QCOMPARE(s.view->pictureDenominator(), 1);
        QCOMPARE(s.view->pictureTarget().size, QSize(480, 270) * dpr);
        QCOMPARE(s.view->frameStats().received, 1);
    }

    void mouseClickSendsDownAndUp()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        QTest::mousePress(&s.window, Qt::LeftButton, {}, QPoint(160, 180));
        QTest::mouseRelease(&s.window, Qt::LeftButton, {}, QPoint(160, 180));
        QTest::mousePress(&s.window, Qt::RightButton, {}, QPoint(160, 180));
        QTest::mouseRelease(&s.window, Qt::RightButton, {}, QPoint(160, 180));
        // The pointer arriving there is a hover move, sent as "move" first.
        QCOMPARE(s.kinds(), (QStringList{"move", "down", "up", "rdown", "rup"}));
        QCOMPARE(s.sent[1]["x"].get<double>(), 0.25);
        QCOMPARE(s.sent[1]["y"].get<double>(), 0.5);
    }

    // Real mouse events: the remote has a left and a right button; every
    // button but the secondary one maps to the left. Each remote button goes
    // down with the first button held that maps to it and up after the last.
    void mouseChordPressesEachRemoteButtonOnce_data()
    {
        QTest::addColumn<QList<int>>("steps");      // +button press, -button release
        QTest::addColumn<QStringList>("expected");  // what each step sent
        QTest::newRow("left, right, left up, right up")
            << QList<int>{int(Qt::LeftButton), int(Qt::RightButton), -int(Qt::LeftButton), -int(Qt::RightButton)}
            << QStringList{"down", "rdown", "up", "rup"};
        QTest::newRow("left, middle, middle up, left up")
            << QList<int>{int(Qt::LeftButton), int(Qt::MiddleButton), -int(Qt::MiddleButton), -int(Qt::LeftButton)}
            << QStringList{"down", "", "", "up"};
        QTest::newRow("left, middle, left up, middle up")
            << QList<int>{int(Qt::LeftButton), int(Qt::MiddleButton), -int(Qt::LeftButton), -int(Qt::MiddleButton)}
            << QStringList{"down", "", "", "up"};
        QTest::newRow("back, left, right, back up, left up, right up")
            << QList<int>{int(Qt::BackButton), int(Qt::LeftButton), int(Qt::RightButton), -int(Qt::BackButton), -int(Qt::LeftButton),
                          -int(Qt::RightButton)}
            << QStringList{"down", "", "rdown", "", "up", "rup"};
    }
    void mouseChordPressesEachRemoteButtonOnce()
    {
        QFETCH(QList<int>, steps);
        QFETCH(QStringList, expected);
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        const QPoint at(160, 180);
        QStringList perStep;
        for (int step : steps) {
            s.sent.clear();
            if (step > 0)
                QTest::mousePress(&s.window, Qt::MouseButton(step), {}, at);
            else
                QTest::mouseRelease(&s.window, Qt::MouseButton(-step), {}, at);
            QStringList kinds = s.kinds();
            kinds.removeAll("move");
            perStep << kinds.join(" ");
        }
        QCOMPARE(perStep, expected);
    }

    // A mouse resting over the picture sends one move, however often the
    // picture changes under it.
    void restingMouseSendsNoMoves()
    {
        Stage s;
        s.view->setImageSize(QSizeF(640, 360));
        s.show();
        QVERIFY(s.frame(jpeg(QSize(640, 360), Qt::red)));
        QTest::mouseMove(&s.window, QPoint(160, 180));
        QTRY_COMPARE(s.kinds(), QStringList{"move"});
        for (QColor c : {Qt::green, Qt::blue, Qt::yellow, Qt::cyan, Qt::magenta}) {
            s.clock.advance(Millis(33));
            const std::int64_t shown = s.view->picturesShown();
            QVERIFY(s.frame(jpeg(QSize(640, 360), c)));
            QTRY_VERIFY(s.view->picturesShown() > shown);
            QTest::qWait(20);
        }
        QCOMPARE(s.kinds(), QStringList{"move"});
    }

    // A press whose grab is taken away (here by a parent that steals drags,
    // as a Flickable does) is released where the mouse was last seen, never
    // at the corner.
    void cancelledGrabReleasesAtTheLastPosition()
    {
        Stage s;
        auto* thief = new GrabThief(s.window.contentItem());
        thief->enableFilter();
        thief->setSize(QSizeF(640, 360));
        s.view->setParentItem(thief);
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        QTest::mousePress(&s.window, Qt::LeftButton, {}, QPoint(160, 180));
        s.clock.advance(Millis(20));
        QTest::mouseMove(&s.window, QPoint(480, 90));
        QCOMPARE(s.kinds(), (QStringList{"down", "move"}));
        thief->steal = true;
        s.clock.advance(Millis(20));
        QTest::mouseMove(&s.window, QPoint(500, 100));
        QCOMPARE(s.kinds(), (QStringList{"down", "move", "up"}));
        QCOMPARE(s.sent.back()["x"].get<double>(), 0.75);
        QCOMPARE(s.sent.back()["y"].get<double>(), 0.25);
        QTest::mouseRelease(&s.window, Qt::LeftButton, {}, QPoint(500, 100));
        QCOMPARE(s.kinds().count("up"), 1);
    }

    // A pen takes the touch path; when its grab is taken away it is lifted
    // where it was last seen, never at the corner, and its own release after
    // that sends nothing more.
    void cancelledPenReleasesAtTheLastPosition()
    {
        Stage s;
        auto* thief = new GrabThief(s.window.contentItem());
        thief->enableFilter();
        thief->setSize(QSizeF(640, 360));
        s.view->setParentItem(thief);
        s.view->setImageSize(QSizeF(1280, 720));
        s.view->setMode(TouchMode::drag);
        s.show();
        const QPointingDevice pen(QStringLiteral("test pen"), 7001, QInputDevice::DeviceType::Stylus,
                                  QPointingDevice::PointerType::Pen,
                                  QInputDevice::Capability::Position | QInputDevice::Capability::Pressure, 1, 1);
        const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButtons held) {
            QMouseEvent event(type, at, at, s.window.mapToGlobal(at), Qt::LeftButton, held, Qt::NoModifier, &pen);
            QCoreApplication::sendEvent(&s.window, &event);
        };
        send(QEvent::MouseButtonPress, QPoint(160, 180), Qt::LeftButton);
        s.clock.advance(Millis(20));
        send(QEvent::MouseMove, QPoint(480, 90), Qt::LeftButton);
        QCOMPARE(s.kinds(), (QStringList{"down", "move"}));
        thief->steal = true;
        s.clock.advance(Millis(20));
        send(QEvent::MouseMove, QPoint(500, 100), Qt::LeftButton);
        QCOMPARE(s.kinds(), (QStringList{"down", "move", "up"}));
        QCOMPARE(s.sent.back()["x"].get<double>(), 0.75);
        QCOMPARE(s.sent.back()["y"].get<double>(), 0.25);
        send(QEvent::MouseButtonRelease, QPoint(500, 100), Qt::NoButton);
        QCOMPARE(s.kinds().count("up"), 1);
        QCOMPARE(s.view->pointerInput().pointerCount(), 0);
    }

    void touchTapClicksAndShowsFeedback()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        // The test owns the device it makes (it stays registered until deleted).
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        QPointingDevice* screen = touch.get();
        QTest::touchEvent(&s.window, screen).press(0, QPoint(160, 180));
        QTest::touchEvent(&s.window, screen).release(0, QPoint(160, 180));
        QCOMPARE(s.kinds(), (QStringList{"down", "up"}));
        RippleItem* ripple = s.view->ripple();
        QVERIFY(ripple->isVisible());
        QCOMPARE(ripple->color(), PointerInput::tapColor());
        QCOMPARE(ripple->center(), QPointF(160, 180));
        s.clock.advance(Millis(256));
        QCOMPARE(ripple->phase(), 0.512);
        s.clock.advance(Millis(256));  // 512 ms: the first tick past the end
        QVERIFY(!ripple->isVisible());
    }

    void touchModeReachesThePointerInput()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        s.view->setMode(TouchMode::scroll);
        // The test owns the device it makes (it stays registered until deleted).
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        QPointingDevice* screen = touch.get();
        QTest::touchEvent(&s.window, screen).press(0, QPoint(160, 100));
        QTest::touchEvent(&s.window, screen).move(0, QPoint(160, 195));
        QTest::touchEvent(&s.window, screen).release(0, QPoint(160, 195));
        QCOMPARE(s.kinds(), (QStringList{"move", "wheel"}));
        QCOMPARE(s.sent[1]["delta"].get<int>(), 360);
    }

    void wheelNotchIsOneTwentyAway()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        QWheelEvent away(QPointF(160, 180), s.window.mapToGlobal(QPointF(160, 180)), QPoint(), QPoint(0, 120),
                         Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s.window, &away);
        QCOMPARE(s.kinds(), QStringList{"wheel"});
        QCOMPARE(s.sent[0]["delta"].get<int>(), 120);
    }

    // A touchpad scrolled slowly reports a pixel or two at a time: the part
    // below one wire unit is kept, so ten 1-pixel events turn the remote
    // wheel by 12 units, as one 10-pixel event does.
    void pixelWheelKeepsTheRemainder()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        const QPointF at(160, 180);
        for (int i = 0; i < 10; ++i) {
            QWheelEvent step(at, s.window.mapToGlobal(at), QPoint(0, 1), QPoint(0, 8), Qt::NoButton,
                             Qt::NoModifier, Qt::ScrollUpdate, false);
            QCoreApplication::sendEvent(&s.window, &step);
        }
        int total = 0;
        for (const Json& m : s.sent)
            total += m["delta"].get<int>();
        QCOMPARE(total, 12);
        // A turn the other way does not pay back what the first one kept.
        s.sent.clear();
        QWheelEvent back(at, s.window.mapToGlobal(at), QPoint(0, -1), QPoint(0, -8), Qt::NoButton,
                         Qt::NoModifier, Qt::ScrollUpdate, false);
        QCoreApplication::sendEvent(&s.window, &back);
        QCOMPARE(s.kinds(), QStringList{"wheel"});
        QCOMPARE(s.sent[0]["delta"].get<int>(), -1);
    }

    // With Alt held the platform reports the vertical wheel as horizontal;
    // it reaches the remote as the vertical wheel it was.
    void altWheelIsTheVerticalWheel_data()
    {
        QTest::addColumn<QPoint>("pixels");
        QTest::addColumn<QPoint>("angle");
        QTest::addColumn<int>("delta");
        QTest::newRow("notch away") << QPoint() << QPoint(120, 0) << 120;
        QTest::newRow("notch toward") << QPoint() << QPoint(-120, 0) << -120;
        QTest::newRow("touchpad pixels") << QPoint(10, 0) << QPoint(80, 0) << 12;
    }
    void altWheelIsTheVerticalWheel()
    {
        QFETCH(QPoint, pixels);
        QFETCH(QPoint, angle);
        QFETCH(int, delta);
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        const QPointF at(160, 180);
        QWheelEvent turn(at, s.window.mapToGlobal(at), pixels, angle, Qt::NoButton, Qt::AltModifier,
                         Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(&s.window, &turn);
        QCOMPARE(s.kinds(), QStringList{"wheel"});
        QCOMPARE(s.sent[0]["delta"].get<int>(), delta);
    }

    // A touch that Qt cancels releases a drag where the finger was last
    // seen, never at the corner (the cancel's points carry no position).
    void touchCancelReleasesAtTheLastPosition()
    {
        Stage s;
        s.view->setImageSize(QSizeF(1280, 720));
        s.show();
        s.view->setMode(TouchMode::drag);
        const std::unique_ptr<QPointingDevice> touch(QTest::createTouchDevice());
        QTest::touchEvent(&s.window, touch.get()).press(0, QPoint(160, 180));
        QTest::touchEvent(&s.window, touch.get()).move(0, QPoint(480, 90));
        // Qt Quick hands a touch move on with the next frame.
        s.view->update();
        QTRY_COMPARE(s.kinds(), (QStringList{"down", "move"}));
        QTouchEvent cancel(QEvent::TouchCancel, touch.get(), Qt::NoModifier, QList<QEventPoint>{});
        QCoreApplication::sendEvent(&s.window, &cancel);
        QCOMPARE(s.kinds(), (QStringList{"down", "move", "up"}));
        QCOMPARE(s.sent.back()["x"].get<double>(), 0.75);
        QCOMPARE(s.sent.back()["y"].get<double>(), 0.25);
        QCOMPARE(s.view->pointerInput().pointerCount(), 0);
    }

    void takesFocusWhenShownAndReportsItsLoss()
    {
        Stage s;
        RecordingKeys keys;
        s.view->setKeyHandler(&keys);
        s.show();
        QTRY_VERIFY(s.view->hasActiveFocus());
        QTest::keyPress(&s.window, Qt::Key_Tab);
        QTest::keyRelease(&s.window, Qt::Key_Tab);
        QTest::keyClick(&s.window, Qt::Key_A);
        QCOMPARE(keys.events, (QStringList{"press 16777217", "release 16777217", "press 65", "release 65"}));
        QVERIFY(s.view->hasActiveFocus());  // Tab did not move the focus away

        QSignalSpy lost(s.view, &RemoteScreenView::focusLost);
        s.other->forceActiveFocus();
        QCOMPARE(lost.count(), 1);
        // A mouse press gives the focus back (and a later loss is reported again).
        QTest::mouseClick(&s.window, Qt::LeftButton, {}, QPoint(10, 10));
        QVERIFY(s.view->hasActiveFocus());
        s.other->forceActiveFocus();
        QCOMPARE(lost.count(), 2);
    }
};

QTEST_MAIN(TestRemoteScreenView)
#include "test_remote_screen_view.moc"
