import QtQuick
import Korvante

// Section 4 of the settings page, "Sync with your devices". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "sync_settings"
    implicitHeight: 0
}
