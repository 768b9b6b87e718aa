#pragma once
// What the remote screen view hands its key events to while it has keyboard
// focus. The session screen's C++ model implements it:
//
//   class SessionScreenModel : public QObject, public KeyHandler {
//       Q_OBJECT
//       Q_INTERFACES(KeyHandler)
//   public:
//       bool handleKey(QKeyEvent* event) override;  // true = handled
//   };
//
// and QML passes the model to the view: `RemoteScreenView { keyHandler: model }`.
// Presses, auto-repeats and releases all arrive here; the event's type tells
// them apart. A handled event goes no further (no Tab focus traversal etc.).

#include <QObject>

class QKeyEvent;

class KeyHandler {
public:
    virtual ~KeyHandler() = default;
    virtual bool handleKey(QKeyEvent* event) = 0;
};

#define KeyHandler_iid "rs.kalmeno.Remote.KeyHandler"
Q_DECLARE_INTERFACE(KeyHandler, KeyHandler_iid)
