import QtQuick
import Korvante

// Section 8 of the settings page, "TV guide". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "guide_settings"
    implicitHeight: 0
}
