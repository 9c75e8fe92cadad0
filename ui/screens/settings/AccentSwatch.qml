import QtQuick
import Korvante

// One accent colour: a 36-px disc inside a 46-px ring that is drawn only for the chosen accent.
Rectangle {
    id: swatch
    property color swatch_colour
    property int swatch_index: 0
    readonly property var names: ["White", "Logo blue", "Blue", "Green", "Amber", "Orange", "Pink", "Purple"]
    readonly property string swatch_name: swatch_index >= 0 && swatch_index < names.length ? names[swatch_index] : ""
    readonly property bool chosen: swatch_index === MainWindow.accent_index

    width: 46
    height: 46
    radius: 23
    color: "transparent"
    border.width: 2
    border.color: chosen ? Theme.text : "#00FFFFFF"
    Accessible.role: Accessible.Button
    Accessible.name: swatch_name

    Rectangle {
        objectName: "swatch_disc"
        x: 5
        y: 5
        width: 36
        height: 36
        radius: 18
        color: swatch.swatch_colour
        Accessible.ignored: true
    }
    Item {
        objectName: "swatch_touch"
        anchors.fill: parent
        TapHandler {
            onTapped: MainWindow.invoke_choose_general_setting(SettingKeys.accent, swatch.swatch_index)
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
