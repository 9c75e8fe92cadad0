import QtQuick
import Korvante

// Section 9 of the settings page, "Appearance". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "appearance_settings"
    implicitHeight: 0
}
