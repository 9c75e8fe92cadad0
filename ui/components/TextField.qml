import QtQuick
import Korvante

// The labelled one-line input of the forms: a grey caption over a 46-px box, a hint while empty, and
// dots instead of the characters in password mode. Forms read and write `text`; `text_edited` reports
// the user's typing only. A screen reader reads a secret field as password text with no value, and a
// link with its credentials masked (`mask_link`), since the accessible object is a stand-in that holds
// that value.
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
        color: Theme.text_secondary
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
        color: field.focused ? Theme.button_fill : Theme.row_fill
        border.color: field.focused ? "#59FFFFFF" : Theme.panel_border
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

        FocusScope {
            width: field.width
            height: 46

            // What assistive technology reads: the label, and `text` as the value, with the input inside so
            // focus and caret stay the input's. A stand-in input in password mode is read as password text
            // with no value; Qt 6.4 drops the name of an element given the passwordEdit flag directly, and
            // keeps it when the flag comes from the input's own echo mode.
            TextInput {
                objectName: "input_access"
                anchors.fill: parent
                text: field.accessible_value
                echoMode: field.secret ? TextInput.Password : TextInput.Normal
                color: "transparent"
                selectionColor: "transparent"
                selectedTextColor: "transparent"
                cursorDelegate: Item {}
                activeFocusOnPress: false
                activeFocusOnTab: false
                selectByMouse: false
                Accessible.role: Accessible.EditableText
                Accessible.name: field.label
                Accessible.editable: true
                Accessible.readOnly: false
                // The input inside holds the focus; this stand-in is what a screen reader follows.
                Accessible.focusable: true
                Accessible.focused: input.activeFocus

                TextInput {
                    id: input
                    objectName: "input"
                    x: 14
                    width: Math.max(0, field.width - 28)
                    height: implicitHeight
                    y: (46 - height) / 2
                    focus: true
                    font.pointSize: TextSize.points(14 * Theme.scale)
                    color: Theme.text
                    cursorDelegate: Rectangle {
                        width: 1
                        color: Theme.text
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
