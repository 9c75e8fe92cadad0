import QtQuick
import Korvante

// Section 10 of the settings page, "Keyboard". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "keyboard_settings"
    implicitHeight: 0
}
