import QtQuick
import QtQuick.Window
import Korvante

// The multiview window: two or four live channels side by side, each tile with its own player.
Window {
    id: root
    objectName: "multiview_window"
    title: "KORVANTE · Multiview"
    color: "#050506"
    minimumWidth: 760
    minimumHeight: 460
    width: 1280
    height: 760

    // The window frame's close leaves multiview as "Close" does. The close itself is never refused: the
    // program's quit asks every window to close and would stop at a refusal.
    onClosing: close => {
        if (root.visible)
            MultiviewWindow.invoke_close_clicked();
    }

    MultiviewFrame {
        objectName: "multiview_frame"
        anchors.fill: parent
    }
}
