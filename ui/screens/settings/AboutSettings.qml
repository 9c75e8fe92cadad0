import QtQuick
import Korvante

// Section 11 of the settings page, "About". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "about_settings"
    implicitHeight: 0
}
