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

    MultiviewFrame {
        objectName: "multiview_frame"
        anchors.fill: parent
    }
}
