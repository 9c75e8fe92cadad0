import QtQuick
import Korvante

// The recovery code, typed in clear into `pin_prompt_entered` (both ways). Enter sends the text exactly
// as typed; the controller does the tidying. Escape cancels the dialog from here too.
Rectangle {
    id: field
    readonly property bool focused: input.activeFocus

    function take_focus() {
        input.forceActiveFocus();
    }

    width: 340
    height: 50
    radius: 14
    color: Theme.row_fill
    border.width: 1
    border.color: focused ? "#59FFFFFF" : Theme.panel_border
    Accessible.ignored: true
    Component.onCompleted: take_focus()

    TextInput {
        id: input
        objectName: "pin_code_input"
        x: 16
        width: 308
        height: implicitHeight
        y: (50 - height) / 2
        text: MainWindow.pin_prompt_entered
        onTextEdited: MainWindow.pin_prompt_entered = text
        onAccepted: MainWindow.invoke_submit_pin(text)
        echoMode: TextInput.Normal
        color: Theme.text
        font.pointSize: TextSize.points(18 * Theme.scale)
        horizontalAlignment: TextInput.AlignLeft
        clip: true
        Accessible.role: Accessible.EditableText
        Accessible.editable: true
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape) {
                MainWindow.invoke_cancel_pin_prompt();
                event.accepted = true;
            }
        }
    }
}
