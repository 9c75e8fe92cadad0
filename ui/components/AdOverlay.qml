import QtQuick
import Korvante

// The full-screen video-ad overlay. Its picture, badge, countdown and buttons come with the ads module;
// until then it is an empty area of the given size that takes the keys when it starts.
FocusScope {
    id: overlay
    property color accent: "#F2F2F0"
    property color accent_text: "#0B0B0D"
    property real text_scale: 1.0

    // Run once the overlay is created.
    function start() {
        overlay.forceActiveFocus();
    }

    Accessible.ignored: true
}
