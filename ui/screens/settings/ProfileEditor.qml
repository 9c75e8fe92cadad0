import QtQuick
import Korvante

// The inline editor of the Profiles section: a new profile or a stored one, its name, colour and kids
// switch, its own PIN while it is stored, and Save / Cancel. Every value is the window's; only the buttons
// call the application.
Rectangle {
    id: editor

    implicitHeight: cells.implicitHeight + 52
    height: implicitHeight
    radius: 20
    color: Theme.panel
    border.width: 1
    border.color: Theme.panel_border
    Accessible.ignored: true

    Column {
        id: cells
        objectName: "editor_cells"
        x: 26
        y: 26
        width: Math.max(0, editor.width - 52)
        spacing: 18

        Text {
            objectName: "editor_title"
            width: cells.width
            text: MainWindow.profile_editor_is_new ? "New profile" : "Edit profile"
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pointSize: TextSize.points(22 * Theme.scale)
            font.weight: 700
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            objectName: "editor_name"
            width: cells.width
            height: implicitHeight
            label: "Name"
            placeholder: "For example: Sam"
            text: MainWindow.profile_editor_name
            onText_edited: value => MainWindow.profile_editor_name = value
        }
        Text {
            objectName: "editor_colour_label"
            width: cells.width
            text: "Colour"
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            color: Theme.text_secondary
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            objectName: "editor_swatches"
            height: 44
            spacing: 10
            Accessible.ignored: true
            Repeater {
                model: MainWindow.profile_colour_rows
                delegate: ProfileColourSwatch {
                    required property var row
                    objectName: "swatch_" + index
                    colour: row
                }
            }
        }
        SettingsToggleRow {
            objectName: "editor_kids"
            width: cells.width
            label: "Kids profile"
            description: "Groups and categories for adults are hidden, and Settings asks for the parental PIN."
            is_on: MainWindow.profile_editor_kids
            onToggled: MainWindow.profile_editor_kids = !MainWindow.profile_editor_kids
        }
        Loader {
            objectName: "editor_pin_row"
            active: !MainWindow.profile_editor_is_new
            visible: active
            width: cells.width
            height: 44
            sourceComponent: ProfileOwnPinRow {}
        }
        ProfileEditorActions {
            objectName: "editor_actions"
            width: cells.width
        }
    }
}
