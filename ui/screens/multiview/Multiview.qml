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

    // The window frame's close leaves multiview as "Close" does: the window is hidden, never destroyed.
    onClosing: close => {
        close.accepted = false;
        MultiviewWindow.invoke_close_clicked();
    }

    MultiviewFrame {
        objectName: "multiview_frame"
        anchors.fill: parent
    }
}
