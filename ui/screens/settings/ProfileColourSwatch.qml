import QtQuick
import Korvante

// One colour of the profile editor: a 34-px dot in a 44-px ring that shows on the chosen colour. A click
// chooses it in the editor; nothing is stored until Save.
Item {
    id: swatch
    required property int index
    property color colour

    width: 44
    height: 44
    Accessible.ignored: true
    // Tab reaches it; Space or Return chooses it as a click does.
    activeFocusOnTab: true
    Keys.onSpacePressed: MainWindow.profile_editor_colour_index = swatch.index
    Keys.onReturnPressed: MainWindow.profile_editor_colour_index = swatch.index
    Keys.onEnterPressed: MainWindow.profile_editor_colour_index = swatch.index
    FocusMark {
        target_radius: 22
    }

    Rectangle {
        objectName: "swatch_outline"
        anchors.fill: parent
        radius: 22
        color: "transparent"
        border.width: 2
        border.color: swatch.index === MainWindow.profile_editor_colour_index ? Theme.text : "#00FFFFFF"
    }
    Rectangle {
        objectName: "swatch_dot"
        x: 5
        y: 5
        width: 34
        height: 34
        radius: 17
        color: swatch.colour
    }
    Item {
        objectName: "touch_area"
        anchors.fill: parent
        TapHandler {
            onTapped: MainWindow.profile_editor_colour_index = swatch.index
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
