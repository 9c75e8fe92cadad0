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
    signal clicked
    onClicked: MainWindow.invoke_choose_general_setting(SettingKeys.accent, swatch.swatch_index)

    width: 46
    height: 46
    radius: 23
    color: "transparent"
    border.width: 2
    border.color: chosen ? Theme.text : "#00FFFFFF"
    Accessible.role: Accessible.RadioButton
    Accessible.name: swatch_name
    Accessible.checkable: true
    Accessible.checked: chosen
    // Tab reaches it; Space or Return does what a click does.
    activeFocusOnTab: enabled
    Keys.onSpacePressed: swatch.clicked()
    Keys.onReturnPressed: swatch.clicked()
    Keys.onEnterPressed: swatch.clicked()
    FocusMark {}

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
            onTapped: swatch.clicked()
        }
        HoverHandler {
            cursorShape: Qt.PointingHandCursor
        }
    }
}
