import QtQuick
import Korvante

// Section 2 of the settings page, "Parental control". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "parental_settings"
    implicitHeight: 0
}
