import QtQuick
import Korvante

// The 44-px block with the accent "Create a PIN" pill at its left, as wide as its label.
Item {
    height: 44
    implicitWidth: button.width

    DialogButton {
        activeFocusOnTab: true
        id: button
        objectName: "create_pin_button"
        primary: true
        text: "Create a PIN"
        onClicked: MainWindow.invoke_create_parental_pin()
    }
}
