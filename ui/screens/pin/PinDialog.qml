import QtQuick
import Korvante

// The PIN dialog in the modal frame: title, hint, marks or the recovery-code field, the error line, the
// keypad and the buttons, all from the window's PIN properties. The dialog itself is the key scope: it has
// the keys while it lives, and it never holds a typed digit (only their count).
FocusScope {
    id: dialog
    readonly property bool code_mode: MainWindow.pin_prompt_mode_is_5
    readonly property bool guard_mode: MainWindow.pin_prompt_mode_is_2
    signal cancel

    // The keys go to the code field while there is one, else to the dialog.
    function take_keys() {
        dialog.forceActiveFocus();
        if (codeField.item)
            codeField.item.take_focus();
    }

    onCancel: MainWindow.invoke_cancel_pin_prompt()
    onCode_modeChanged: if (!code_mode) take_keys()
    Component.onCompleted: take_keys()
    Accessible.ignored: true

    Keys.onPressed: event => {
        if (event.key === Qt.Key_Escape) {
            dialog.cancel();
            event.accepted = true;
            return;
        }
        // The code field does the typing in that mode; what it leaves goes on to the window.
        if (dialog.code_mode) {
            event.accepted = false;
            return;
        }
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
            MainWindow.invoke_press_pin_key("ok");
        else if (event.key === Qt.Key_Backspace)
            MainWindow.invoke_press_pin_key("back");
        else if (event.text !== "")
            MainWindow.invoke_press_pin_key(event.text);
        event.accepted = true;
    }

    ModalFrame {
        id: frame
        objectName: "pin_frame"
        anchors.fill: parent
        card_width: 400
        card_height: column.height + 60

        // A click on the card away from its controls gives the keys back to the dialog.
        Item {
            anchors.fill: parent
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
                onTapped: dialog.take_keys()
            }
        }

        Column {
            id: column
            objectName: "pin_column"
            x: 30
            y: 30
            width: 340
            spacing: 18

            Text {
                objectName: "pin_title"
                width: 340
                height: implicitHeight
                text: MainWindow.pin_prompt_title
                textFormat: Text.PlainText
                color: Theme.text
                font.pointSize: TextSize.points(22 * Theme.scale)
                font.weight: 700
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Loader {
                objectName: "pin_hint"
                active: MainWindow.pin_prompt_hint !== ""
                visible: active
                sourceComponent: Text {
                    width: 340
                    height: implicitHeight
                    text: MainWindow.pin_prompt_hint
                    textFormat: Text.PlainText
                    color: Theme.text_muted
                    font.pointSize: TextSize.points(14 * Theme.scale)
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
            Loader {
                objectName: "pin_marks"
                active: !dialog.code_mode
                visible: active
                sourceComponent: PinMarksRow {
                    length: MainWindow.pin_prompt_length
                    least: MainWindow.pin_prompt_marks
                }
            }
            Loader {
                id: codeField
                objectName: "pin_code"
                active: dialog.code_mode
                visible: active
                sourceComponent: PinCodeField {}
            }
            Loader {
                objectName: "pin_error"
                active: MainWindow.pin_prompt_error !== ""
                visible: active
                sourceComponent: PinErrorTextLine {}
            }
            Loader {
                objectName: "pin_keypad"
                active: !dialog.code_mode
                visible: active
                sourceComponent: PinKeypad {}
            }
            Item {
                objectName: "pin_actions"
                width: 340
                height: 44
                Accessible.ignored: true

                Row {
                    objectName: "pin_action_row"
                    x: (340 - width) / 2
                    height: 44
                    spacing: 10

                    Loader {
                        objectName: "pin_continue"
                        active: dialog.code_mode
                        visible: active
                        sourceComponent: DialogButton {
                            primary: true
                            text: "Continue"
                            onClicked: MainWindow.invoke_submit_pin(MainWindow.pin_prompt_entered)
                        }
                    }
                    Loader {
                        objectName: "pin_forgot"
                        active: dialog.guard_mode
                        visible: active
                        sourceComponent: DialogButton {
                            text: "Forgot the PIN?"
                            onClicked: MainWindow.invoke_forgot_pin()
                        }
                    }
                    DialogButton {
                        objectName: "pin_cancel"
                        text: "Cancel"
                        onClicked: dialog.cancel()
                    }
                }
            }
        }
    }
}
