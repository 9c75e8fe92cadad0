import QtQuick
import Korvante

// The labelled one-line input of the forms: a grey caption over a 46-px box, a hint while empty, and
// dots instead of the characters in password mode. Forms read and write `text`.
Item {
    id: field
    property string label
    property alias text: input.text
    property string placeholder
    property bool secret: false
    readonly property bool focused: input.activeFocus

    implicitWidth: caption.implicitWidth
    implicitHeight: caption.implicitHeight + 8 + 46
    Accessible.ignored: true

    Text {
        id: caption
        objectName: "label"
        width: field.width
        // A field lower than it asks for gives the caption what the box and the gap leave.
        height: Math.max(0, field.height - 54)
        text: field.label
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        color: "#B4B4BA"
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: "box"
        y: caption.height + 8
        width: field.width
        height: 46
        radius: 12
        border.width: 1
        color: field.focused ? "#12FFFFFF" : "#0AFFFFFF"
        border.color: field.focused ? "#59FFFFFF" : "#10FFFFFF"
        clip: true
        Behavior on color {
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }
        Behavior on border.color {
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }

        TextInput {
            id: input
            objectName: "input"
            x: 14
            width: Math.max(0, field.width - 28)
            height: implicitHeight
            y: (46 - height) / 2
            font.pointSize: TextSize.points(14 * Theme.scale)
            color: "#F2F2F0"
            cursorDelegate: Rectangle {
                width: 1
                color: "#F2F2F0"
                visible: input.cursorVisible
            }
            selectionColor: "#664664EB"
            selectedTextColor: "#FFFFFF"
            echoMode: field.secret ? TextInput.Password : TextInput.Normal
            passwordCharacter: "\u25CF"
            passwordMaskDelay: 0
            clip: true
            selectByMouse: true
            activeFocusOnPress: true
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Accessible.editable: true
            Accessible.passwordEdit: field.secret
        }
        Loader {
            objectName: "placeholder"
            active: input.text.length === 0
            visible: active
            sourceComponent: TextFieldPlaceholder {
                hint: field.placeholder
            }
        }
    }
}
