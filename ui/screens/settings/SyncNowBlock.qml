import QtQuick
import Korvante

// "Sync now" with its circling arrows, at the left of a 44-px block; the round itself is the
// application's and shows in the status line and the device rows.
Item {
    height: 44

    PillButton {
        activeFocusOnTab: true
        objectName: "sync_now_button"
        height: 44
        width: implicitWidth
        text: "Sync now"
        caption: text
        caption_size: 14
        icon_path: "M20 12a8 8 0 0 1-14.3 4.9M4 12a8 8 0 0 1 14.3-4.9M18 3v4h-4M6 21v-4h4"
        onClicked: MainWindow.invoke_sync_now_clicked()
    }
}
