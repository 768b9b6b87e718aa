// Painting the simulated desktop into a frame: wallpaper, windows, menus,
// the taskbar and the pointer.
#include "sim_desktop.h"
#include "sim_desktop_layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace relaysim {

using namespace desktop;

namespace {

// Sizes are in logical units, because the painters that use these fonts are scaled by frame height
// / 1080: a size of 18 comes out as 12 pixels on a frame 720 high. Fractions are rounded, and the
// size is held at 1 or more because Qt rejects a pixel size of zero or less.
QFont uiFont(double px, bool bold = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(std::max(1, int(std::lround(px))));
    f.setBold(bold);
    return f;
}

}  // namespace

// ---- painting ---------------------------------------------------------------

void SimDesktop::render(QImage& target, const QDateTime& localNow)
{
    // The scene (everything but the pointer) is kept between frames, so a
    // pointer move costs one copy and a small drawing, not a full repaint.
    const QString clock = localNow.toString(QStringLiteral("HH:mm:ss dd.MM.yyyy."));
    // The clock text includes seconds, so an idle screen is repainted in full about once a second.
    // Anything else that alters the scene has to set _sceneDirty, or the old picture stays up
    // until the clock text changes. The size test also catches the first call, when _scene is
    // still empty.
    if (_sceneDirty || clock != _sceneClock || _scene.size() != _frame) {
        paintScene(localNow);
        _sceneDirty = false;
        _sceneClock = clock;
    }
    // The copy below is byte for byte, so target must match the scene in both size and format;
    // equal width and format also give equal bytes per line.
    if (target.size() != _frame || target.format() != QImage::Format_RGB32) target = QImage(_frame, QImage::Format_RGB32);
    std::memcpy(target.bits(), _scene.constBits(), size_t(_scene.sizeInBytes()));
    QPainter p(&target);
    const double s = _frame.height() / 1080.0;
    // From here on coordinates are logical units: the factor is 1 on a frame 1080 high and 2/3 on
    // one 720 high.
    p.scale(s, s);
    p.setRenderHint(QPainter::Antialiasing, true);
    // Drawn on the copy and not on _scene, which would otherwise collect a trail of old arrows.
    paintPointer(p);
}

// Fills target with the background, rendering the gradient and caption only when the cached
// _wallpaper does not match the frame size. Everything already in target is overwritten.
void SimDesktop::paintWallpaper(QImage& target)
{
    if (_wallpaper.size() != _frame) {
        _wallpaper = QImage(_frame, QImage::Format_RGB32);
        // This painter lives only inside the block, so it has finished with _wallpaper before the
        // bytes are read below.
        QPainter p(&_wallpaper);
        // The gradient is laid out in frame pixels and so is painted before the scale is set; the
        // caption after it is placed in logical units.
        QLinearGradient g(0, 0, _frame.width(), _frame.height());
        g.setColorAt(0, QColor(0x1f, 0x5f, 0x7e));
        g.setColorAt(1, QColor(0x0b, 0x2a, 0x3c));
        p.fillRect(_wallpaper.rect(), g);
        const double s = _frame.height() / 1080.0;
        p.scale(s, s);
        p.setPen(QColor(255, 255, 255, 40));
        p.setFont(uiFont(64, true));
        p.drawText(QRectF(0, 380, logicalWidth(), 120), Qt::AlignCenter, QStringLiteral("Simulirani računar"));
    }
    if (target.size() != _frame || target.format() != QImage::Format_RGB32) target = QImage(_frame, QImage::Format_RGB32);
    // A plain copy: cheaper than painting the gradient again.
    std::memcpy(target.bits(), _wallpaper.constBits(), size_t(_wallpaper.sizeInBytes()));
}

// Expects a painter already scaled to logical units. Pen, brush and font are left changed, so
// whatever is painted next must set its own.
void SimDesktop::paintWindow(QPainter& p, const Window& w, bool active) const
{
    p.fillRect(w.rect.translated(6, 6), QColor(0, 0, 0, 70));  // shadow
    p.setPen(QColor(70, 70, 70));
    p.setBrush(QColor(250, 250, 250));
    p.drawRect(w.rect);
    const QRectF bar = titleBar(w);
    p.fillRect(bar, active ? QColor(0x2b, 0x57, 0x9a) : QColor(0x8a, 0x96, 0xa3));
    p.setPen(Qt::white);
    p.setFont(uiFont(16, true));
    p.drawText(bar.adjusted(12, 0, -50, 0), Qt::AlignVCenter | Qt::AlignLeft, w.title);
    const QRectF close = closeButton(w);
    p.drawText(close, Qt::AlignCenter, QStringLiteral("✕"));

    // The body starts 10 units below the title bar: a window 600 units high has 600 - 44 - 10 =
    // 546 units for its contents.
    const QRectF body = w.rect.adjusted(12, kTitleH + 10, -12, -10);
    p.setPen(QColor(30, 30, 30));
    p.setFont(uiFont(18));
    switch (w.kind) {
    case Kind::notepad: {
        // The thin bar appended to the text acts as the caret, so it sits at the end of the text
        // and wraps along with it.
        p.drawText(body, Qt::AlignLeft | Qt::AlignTop | Qt::TextWrapAnywhere, _notepad + QStringLiteral("▏"));
        break;
    }
    case Kind::reader: {
        const double lineH = 26;
        // Only whole lines are drawn: a body of 546 units holds 21. The loop stops sooner when the
        // text runs out, but it checks just the upper end, so _readerScroll must not be negative.
        const int visible = int(body.height() / lineH);
        for (int i = 0; i < visible && _readerScroll + i < _readerLines.size(); ++i)
            p.drawText(QRectF(body.left(), body.top() + i * lineH, body.width(), lineH), Qt::AlignLeft | Qt::AlignVCenter,
                       _readerLines[_readerScroll + i]);
        // Scroll bar.
        const double frac = double(_readerScroll) / std::max(1, int(_readerLines.size()) - 1);
        // The thumb travels over the body height less its own 60 units. With 101 lines and
        // _readerScroll at 50 the fraction is 50 / 100, which puts it 0.5 * (546 - 60) = 243 units
        // down. The max(1, ...) keeps the divisor positive for a text of one line or none.
        p.fillRect(QRectF(w.rect.right() - 10, body.top() + frac * (body.height() - 60), 6, 60), QColor(120, 120, 120));
        break;
    }
    case Kind::explorer: {
        // Explorer windows share one kind and are told apart by title, so changing a title can
        // also change the list shown.
        const QStringList items = w.title == QLatin1String("Korpa")
                                      ? QStringList{QStringLiteral("(prazno)")}
                                      : QStringList{"Lokalni disk (C:)  —  112 GB slobodno od 237 GB",
                                                    "Podaci (D:)  —  410 GB slobodno od 931 GB", "Dokumenti",
                                                    "Preuzimanja", "Slike", "Računi 2026.xlsx"};
        for (int i = 0; i < items.size(); ++i)
            p.drawText(QRectF(body.left(), body.top() + i * 32, body.width(), 32), Qt::AlignLeft | Qt::AlignVCenter,
                       items[i]);
        break;
    }
    case Kind::taskManager: {
        const QStringList rows = {"Proces                         CPU     Memorija", "Agent za podršku            2 %     38 MB",
                                  "Pregledač                     7 %    512 MB", "Knjigovodstvo              1 %    220 MB",
                                  "Beležnica                     0 %     12 MB"};
        // The columns are lined up with spaces, which works only in a monospaced font.
        p.setFont(QFont(QStringLiteral("DejaVu Sans Mono"), 14));
        for (int i = 0; i < rows.size(); ++i)
            p.drawText(QRectF(body.left(), body.top() + i * 30, body.width(), 30), Qt::AlignLeft | Qt::AlignVCenter, rows[i]);
        break;
    }
    case Kind::run: {
        p.drawText(QRectF(body.left(), body.top(), body.width(), 30), Qt::AlignLeft | Qt::AlignVCenter,
                   QStringLiteral("Upišite ime programa, fascikle ili dokumenta:"));
        p.setPen(QColor(120, 120, 120));
        p.setBrush(Qt::white);
        const QRectF field(body.left(), body.top() + 44, body.width(), 38);
        p.drawRect(field);
        p.setPen(QColor(30, 30, 30));
        p.drawText(field.adjusted(8, 0, -8, 0), Qt::AlignLeft | Qt::AlignVCenter, _runText + QStringLiteral("▏"));
        break;
    }
    }
}

// The first point of the outline is the arrow's tip and lies exactly on _pointer; the other
// offsets are logical units from there.
void SimDesktop::paintPointer(QPainter& p) const
{
    QPainterPath arrow;
    const QPointF o = _pointer;
    arrow.moveTo(o);
    arrow.lineTo(o + QPointF(0, 26));
    arrow.lineTo(o + QPointF(7, 20));
    arrow.lineTo(o + QPointF(12, 31));
    arrow.lineTo(o + QPointF(16, 29));
    arrow.lineTo(o + QPointF(11, 18));
    arrow.lineTo(o + QPointF(19, 18));
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1.5));
    // The left button's colour wins when both buttons are down.
    p.setBrush(_leftDown ? QColor(255, 210, 80) : (_rightDown ? QColor(120, 200, 255) : QColor(Qt::white)));
    p.drawPath(arrow);
}

void SimDesktop::paintScene(const QDateTime& localNow)
{
    // This may replace _scene with a new image, so it has to come before a painter is opened on
    // it. It also wipes the previous scene.
    paintWallpaper(_scene);
    QPainter p(&_scene);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setRenderHint(QPainter::TextAntialiasing, true);
    const double s = _frame.height() / 1080.0;
    p.scale(s, s);
    const double w = logicalWidth();

    // Desktop icons.
    p.setFont(uiFont(15));
    for (int i = 0; i < int(_icons.size()); ++i) {
        const Icon& icon = _icons[size_t(i)];
        if (i == _selectedIcon) p.fillRect(icon.rect, QColor(255, 255, 255, 70));
        const QRectF glyph(icon.rect.center().x() - 26, icon.rect.top() + 8, 52, 52);
        p.setPen(Qt::NoPen);
        p.setBrush(icon.opens == Kind::explorer ? QColor(0xf2, 0xc1, 0x4e) : QColor(0xe8, 0xee, 0xf4));
        p.drawRect(glyph);
        p.setPen(Qt::white);
        p.drawText(QRectF(icon.rect.left() - 10, glyph.bottom() + 4, icon.rect.width() + 20, 36),
                   Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, icon.label);
    }

    // Windows, bottom to top.
    int top = -1;
    // The highest window that is open and not minimized counts as active, for its title bar and
    // its taskbar button alike. With none, top stays -1 and nothing is highlighted.
    for (int i = int(_windows.size()) - 1; i >= 0 && top < 0; --i)
        if (_windows[size_t(i)].open && !_windows[size_t(i)].minimized) top = i;
    for (int i = 0; i < int(_windows.size()); ++i)
        if (_windows[size_t(i)].open && !_windows[size_t(i)].minimized) paintWindow(p, _windows[size_t(i)], i == top);

    // Status line above the taskbar.
    const QRectF statusRect(w - 1000, 1080 - kTaskbarH - 40, 990, 32);
    p.fillRect(statusRect, QColor(0, 0, 0, 140));
    p.setPen(Qt::white);
    p.setFont(uiFont(15));
    p.drawText(statusRect.adjusted(10, 0, -10, 0), Qt::AlignVCenter | Qt::AlignLeft, statusLine());

    // Taskbar: start button, one button per open window, the clock.
    const QRectF bar = taskbarRect();
    p.fillRect(bar, QColor(0x20, 0x24, 0x2a));
    const QRectF startButton(8, bar.top() + 6, 44, bar.height() - 12);
    p.fillRect(startButton, _startMenu ? QColor(0x4a, 0x90, 0xd9) : QColor(0x3a, 0x70, 0xb0));
    p.setPen(Qt::white);
    p.setFont(uiFont(26));
    p.drawText(startButton, Qt::AlignCenter, QStringLiteral("⊞"));
    p.setFont(uiFont(15));
    const auto buttons = taskButtons();
    // buttons is indexed like _windows, closed ones included, so taskButtons() must return an
    // entry for each window. Only open is tested here: a minimized window keeps its button.
    for (size_t i = 0; i < _windows.size(); ++i) {
        const Window& win = _windows[i];
        if (!win.open) continue;
        p.fillRect(buttons[i], int(i) == top ? QColor(0x44, 0x4c, 0x58) : QColor(0x30, 0x36, 0x3e));
        p.setPen(QColor(230, 230, 230));
        p.drawText(buttons[i].adjusted(10, 0, -6, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(win.title, Qt::ElideRight, int(buttons[i].width() - 16)));
    }
    p.setPen(Qt::white);
    // Time and date share the height of the bar. Both come from the localNow that render() turns
    // into its comparison text, so anything shown here in finer steps than a second would have to
    // go into that text too.
    p.drawText(QRectF(w - 140, bar.top(), 130, bar.height() / 2 + 4), Qt::AlignRight | Qt::AlignBottom,
               localNow.toString(QStringLiteral("HH:mm:ss")));
    p.drawText(QRectF(w - 140, bar.top() + bar.height() / 2, 130, bar.height() / 2 - 4), Qt::AlignRight | Qt::AlignTop,
               localNow.toString(QStringLiteral("dd.MM.yyyy.")));

    // Menus on top of everything but the pointer.
    if (_startMenu) {
        const QRectF m = startMenuRect();
        p.fillRect(m, QColor(0x2a, 0x2f, 0x36));
        p.setPen(Qt::white);
        p.setFont(uiFont(17));
        // Item i starts 8 + 44 * i units below the menu's top, the third one at 96. Code that maps
        // a click to an item must use the same numbers.
        for (int i = 0; i < kStartItems.size(); ++i)
            p.drawText(QRectF(m.left() + 20, m.top() + 8 + i * 44, m.width() - 30, 44), Qt::AlignVCenter | Qt::AlignLeft,
                       kStartItems[i]);
    }
    if (_contextMenu) {
        const QRectF m = contextMenuRect();
        p.setPen(QColor(0, 0, 0, 80));
        p.setBrush(QColor(248, 248, 248));
        p.drawRect(m);
        p.setPen(QColor(30, 30, 30));
        p.setFont(uiFont(16));
        // Rows here are 40 units high after a margin of 4, so the third item starts 84 units down.
        for (int i = 0; i < kContextItems.size(); ++i)
            p.drawText(QRectF(m.left() + 16, m.top() + 4 + i * 40, m.width() - 20, 40), Qt::AlignVCenter | Qt::AlignLeft,
                       kContextItems[i]);
    }
}

}  // namespace relaysim
