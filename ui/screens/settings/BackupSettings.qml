import QtQuick
import Korvante

// Section 5 of the settings page, "Backup". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "backup_settings"
    implicitHeight: 0
}
