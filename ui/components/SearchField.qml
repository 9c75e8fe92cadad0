import QtQuick
import Korvante

// The one-line find box: magnifier, placeholder, and an underline that lights up with the focus.
// Escape and Return end the search (`finished`) and are not typed; other keys pass on. A box over a list
// of results (`steps`) keeps the keys for it: Down and Up move through the results (`stepped`) and Return
// chooses (`returned`), while the text goes on taking what is typed.
Item {
    id: field
    property alias text: input.text
    property string placeholder
    property bool steps: false
    // Tab reaches the box.
    property bool takes_tab: false
    signal edited(string text)
    signal finished
    signal stepped(int by)
    signal returned

    function focus_input() { input.forceActiveFocus(); }

    // The row: the 16-px icon cell, 8 px, then the text cell with the rest of the width.
    readonly property var cells: BoxLayout.solve([{ min: 16, max: 16, preferred: 16 }, { min: 0 }],
                                                 width, 8, 0, 0, 0)

    width: 220
    height: 44
    Accessible.ignored: true

    Rectangle {
        objectName: "underline"
        x: 0
        y: 43
        width: field.width
        height: 1
        color: input.activeFocus ? Theme.text : Theme.strong_border
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
    }
    StrokeIcon {
        objectName: "magnifier"
        x: field.cells[0]
        y: 14
        width: 16
        height: 16
        path: "M11 4Q13.899 4 15.95 6.05Q18 8.101 18 11Q18 13.899 15.95 15.95Q13.899 18 11 18Q8.101 18 6.05 15.95Q4 13.899 4 11Q4 8.101 6.05 6.05Q8.101 4 11 4ZM16.5 16.5L21 21"
    }
    Item {
        objectName: "text_container"
        x: field.cells[2]
        y: 0
        width: field.cells[3]
        height: 44

        TextInput {
            id: input
            objectName: "input"
            x: 0
            y: (44 - height) / 2
            width: parent.width
            height: implicitHeight
            clip: true
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 500
            color: Theme.text
            cursorDelegate: Rectangle {
                width: 1
                color: Theme.text
                visible: input.cursorVisible
            }
            enabled: true
            readOnly: false
            activeFocusOnTab: field.takes_tab
            onTextEdited: field.edited(input.text)
            Keys.onPressed: event => {
                if (field.steps && (event.key === Qt.Key_Down || event.key === Qt.Key_Up)) {
                    event.accepted = true;
                    field.stepped(event.key === Qt.Key_Down ? 1 : -1);
                } else if (field.steps && (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)) {
                    event.accepted = true;
                    field.returned();
                } else if (event.key === Qt.Key_Escape || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                    event.accepted = true;
                    field.finished();
                }
            }
            Accessible.role: Accessible.EditableText
        }
        Loader {
            objectName: "placeholder"
            active: input.text === ""
            visible: active
            x: 0
            y: item ? (44 - item.implicitHeight) / 2 : 0
            sourceComponent: Text {
                text: field.placeholder
                width: implicitWidth
                height: implicitHeight
                font.pointSize: TextSize.points(14 * Theme.scale)
                font.weight: 500
                color: Theme.text_muted
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
