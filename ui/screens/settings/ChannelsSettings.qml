import QtQuick
import Korvante

// Section 7 of the settings page, "Channels". The page gives it the section width and shows it at its
// implicitHeight; the section reads and raises the main window by itself.
Item {
    id: section
    objectName: "channels_settings"
    implicitHeight: 0
}
