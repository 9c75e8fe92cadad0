import QtQuick
import Korvante

// The 44-px block with the accent "Add a profile" pill at its left, as wide as its content.
Item {
    height: 44

    PillButton {
        activeFocusOnTab: true
        objectName: "add_profile_button"
        accent: true
        height: 44
        width: implicitWidth
        text: "Add a profile"
        caption: text
        caption_size: 14
        caption_weight: 700
        icon_path: "M12 5v14M5 12h14"
        onClicked: MainWindow.invoke_edit_profile(-1)
    }
}
