pragma Singleton
import QtQml

// The app-wide short notice: showSnack(text) replaces the notice on screen
// (if any) with `text`; notices never queue up. clear() hides it at once
// (another notice takes the same place).
QtObject {
    signal requested(string text)
    signal cleared()
    function showSnack(text) {
        requested(text)
    }
    function clear() {
        cleared()
    }
}
