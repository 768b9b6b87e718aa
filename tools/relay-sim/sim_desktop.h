#pragma once
// The simulated agent computer's desktop: a model that reacts to the
// console's input (pointer, wheel, keys, typed text) and paints itself with
// QPainter. Everything is laid out on a logical screen 1080 units high (and
// as wide as the frame's aspect ratio makes it), scaled to the frame size.
//
// What it shows: a wallpaper with desktop icons, a taskbar with a start
// button, window buttons and a clock, a notepad that takes typed text, a
// text reader that scrolls with the wheel, a visible mouse pointer and a
// status line with the held keys and buttons.

#include <QDateTime>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QString>
#include <QStringList>

#include <set>
#include <utility>
#include <vector>

namespace relaysim {

class SimDesktop {
public:
    explicit SimDesktop(QSize frameSize);

    QSize frameSize() const { return _frame; }

    // Input. Positions are fractions 0..1 of the screen (clamped); times are
    // on a monotonic millisecond scale (double clicks). Each call returns
    // whether the picture changed.
    bool pointer(const QString& kind, double fx, double fy, qint64 nowMs);
    bool wheel(int delta);
    bool key(int vk, bool down);
    bool text(const QString& typed);
    bool releaseAll();

    // Paints the whole screen into `target` (resized to the frame size).
    void render(QImage& target, const QDateTime& localNow);

    // True once after the remote user chose "Pošalji fajl tehničaru" in the
    // desktop's right-click menu.
    bool takeSendFileRequest() { return std::exchange(_sendFileRequested, false); }

    // Inspection (tests, status).
    QString notepadText() const { return _notepad; }
    QPointF pointerPos() const { return _pointer; }  // logical units
    QString statusLine() const;
    QString selectedIcon() const;
    QStringList openWindows() const;  // titles, bottom to top
    int readerScroll() const { return _readerScroll; }
    bool leftDown() const { return _leftDown; }
    const std::set<int>& heldKeys() const { return _heldKeys; }

private:
    enum class Kind { notepad, reader, explorer, taskManager, run };
    struct Window {
        Kind kind;
        QString title;
        QRectF rect;
        bool open = false;
        bool minimized = false;
        int seq = 0;  // order of first opening (taskbar position)
    };
    struct Icon {
        QString label;
        Kind opens;
        QString windowTitle;
        QRectF rect;
    };

    double logicalWidth() const { return 1080.0 * _frame.width() / _frame.height(); }
    QRectF taskbarRect() const;
    QRectF startMenuRect() const;
    QRectF contextMenuRect() const;
    QRectF titleBar(const Window& w) const;
    QRectF closeButton(const Window& w) const;
    std::vector<QRectF> taskButtons() const;
    int windowAt(QPointF p) const;  // index into _windows of the topmost visible window, or -1
    int topEditable() const;
    void raise(int index);
    void open(Kind kind, const QString& title);
    void leftPress(QPointF p, qint64 nowMs);
    bool shortcut(int vk);
    void typeInto(const QString& text);
    QString keyName(int vk) const;

    void paintScene(const QDateTime& localNow);
    void paintWallpaper(QImage& target);
    void paintWindow(class QPainter& p, const Window& w, bool active) const;
    void paintPointer(QPainter& p) const;

    QSize _frame;
    QImage _wallpaper;  // cached at frame size
    QImage _scene;      // everything but the pointer
    bool _sceneDirty = true;
    QString _sceneClock;  // the clock text the scene shows
    QPointF _pointer;
    bool _leftDown = false;
    bool _rightDown = false;
    std::set<int> _heldKeys;
    bool _capsLock = false;
    bool _winAlone = false;  // Win pressed with no other key since
    std::vector<Window> _windows;  // z-order: last is on top
    std::vector<Icon> _icons;
    int _selectedIcon = -1;
    qint64 _lastClickMs = -100000;
    int _lastClickIcon = -1;
    int _dragWindow = -1;
    QPointF _dragOffset;
    bool _startMenu = false;
    bool _contextMenu = false;
    QPointF _contextAt;
    QString _notepad;
    QString _runText;
    int _readerScroll = 0;
    QStringList _readerLines;
    QString _lastAction;
    bool _sendFileRequested = false;
};

}  // namespace relaysim
