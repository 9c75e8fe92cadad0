import QtQuick
import Korvante

// Section 3 of the settings page, "Recording". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "recording_settings"
    implicitHeight: 0
}
