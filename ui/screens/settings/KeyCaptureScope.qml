import QtQuick
import Korvante

// Takes the next key press while a key row waits: Esc ends the wait, Ctrl and Meta combinations go on to
// the window's shortcuts, a modifier alone waits for its key, any other key goes to the application as
// the key rules name it.
FocusScope {
    id: capture
    width: 0
    height: 0
    focus: true
    Accessible.ignored: true
    Component.onCompleted: forceActiveFocus()

    Keys.onPressed: event => {
        const text = KeyText.normalise(event.key, event.text, event.modifiers);
        if (text === "\u001b") {
            MainWindow.key_capture_action = "";
            event.accepted = true;
            return;
        }
        // A modifier alone gives no text and is not taken: Shift+K must reach the wait as "K".
        if (text === "" || (event.modifiers & (Qt.ControlModifier | Qt.MetaModifier))) {
            event.accepted = false;
            return;
        }
        event.accepted = true;
        MainWindow.invoke_capture_key(text);
    }
}
