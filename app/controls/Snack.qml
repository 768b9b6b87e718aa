pragma Singleton
import QtQml

// The app-wide short notice: showSnack(text) replaces the notice on screen
// (if any) with `text`; notices never queue up.
QtObject {
    signal requested(string text)
    function showSnack(text) {
        requested(text)
    }
}
