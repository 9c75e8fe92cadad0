import QtQuick
import Korvante

// Section 6 of the settings page, "Playback". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "playback_settings"
    implicitHeight: 0
}
