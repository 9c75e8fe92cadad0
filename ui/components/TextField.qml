import QtQuick
import Korvante

// The labelled one-line input of the forms: a grey caption over a 46-px box, a hint while empty, and
// dots instead of the characters in password mode. Forms read and write `text`; `text_edited` reports
// the user's typing only. A screen reader gets no value from a secret field and a link with its
// credentials masked (`mask_link`), since the accessible object is a stand-in that holds that value.
Item {
    id: field
    property string label
    property alias text: input.text
    property string placeholder
    property bool secret: false
    property bool mask_link: false
    readonly property bool focused: input.activeFocus
    readonly property string accessible_value: secret ? "" : (mask_link ? FormText.masked_link(input.text) : input.text)
    signal text_edited(string text)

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
            enabled: Theme.animations
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }
        Behavior on border.color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 180
                easing.type: Easing.Linear
            }
        }

        // What assistive technology reads: the label, and `text` as the value (Qt reads the accessible
        // object's `text` property), with the input inside so focus and caret stay the input's. No
        // passwordEdit flag: Qt 6.4 then drops the name too, and the value is empty anyway.
        FocusScope {
            objectName: "input_access"
            width: field.width
            height: 46
            readonly property string text: field.accessible_value
            Accessible.role: Accessible.EditableText
            Accessible.name: field.label
            Accessible.editable: true

            TextInput {
                id: input
                objectName: "input"
                x: 14
                width: Math.max(0, field.width - 28)
                height: implicitHeight
                y: (46 - height) / 2
                focus: true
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
                activeFocusOnTab: true
                onTextEdited: field.text_edited(text)
                Accessible.ignored: true
            }
        }
        Loader {
            objectName: "placeholder"
            active: input.text.length === 0 && field.placeholder !== ""
            visible: active
            sourceComponent: TextFieldPlaceholder {
                hint: field.placeholder
            }
        }
    }
}
