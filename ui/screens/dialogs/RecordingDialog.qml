import QtQuick
import Korvante

// A recording of one channel set up by hand: name, start time, length and repeat. "Record" hands the
// entries to the application, which closes the dialog, or leaves it open with the entries and says why in
// the red line above the buttons; "Cancel", Escape or a click beside the card closes it and keeps the entries in
// the window's properties.
ModalFrame {
    id: dialog
    card_width: 520
    card_height: column.height + 52
    closes_outside: true
    closes_by_escape: true
    onOutside_clicked: MainWindow.custom_recording_open = false
    onEscaped: MainWindow.custom_recording_open = false

    Column {
        id: column
        objectName: "recording_column"
        x: 26
        y: 26
        width: 468
        spacing: 16

        Text {
            objectName: "recording_title"
            width: 468
            height: implicitHeight
            text: "Record " + MainWindow.custom_recording_channel
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(22 * Theme.scale)
            font.weight: 700
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        TextField {
            objectName: "recording_name"
            width: 468
            height: implicitHeight
            label: "Name"
            text: MainWindow.custom_recording_title
            onTextChanged: MainWindow.custom_recording_title = text
        }
        TextField {
            objectName: "recording_start"
            width: 468
            height: implicitHeight
            label: "Start (24-hour, for example 20:30)"
            placeholder: "Empty: now"
            text: MainWindow.custom_recording_start_text
            onTextChanged: MainWindow.custom_recording_start_text = text
        }
        ChoiceRow {
            objectName: "recording_length"
            width: 468
            title: "Length"
            options: ["30 min", "1 h", "1 h 30", "2 h", "3 h", "4 h"]
            selected: MainWindow.custom_recording_length_index
            onChosen: index => MainWindow.custom_recording_length_index = index
        }
        ChoiceRow {
            objectName: "recording_repeat"
            width: 468
            title: "Repeat"
            options: ["Once", "Every day", "Every week"]
            selected: MainWindow.custom_recording_repeat_index
            onChosen: index => MainWindow.custom_recording_repeat_index = index
        }
        Text {
            objectName: "recording_error"
            width: 468
            height: implicitHeight
            visible: text !== ""
            text: MainWindow.custom_recording_error
            textFormat: Text.PlainText
            color: Theme.danger
            font.pointSize: TextSize.points(14 * Theme.scale)
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            objectName: "recording_buttons"
            width: 468
            height: 44
            DialogButton {
                id: cancel
                objectName: "recording_cancel"
                x: record.x - 10 - width
                text: "Cancel"
                onClicked: MainWindow.custom_recording_open = false
            }
            DialogButton {
                id: record
                objectName: "recording_record"
                x: 468 - width
                primary: true
                record_dot: true
                text: "Record"
                onClicked: MainWindow.invoke_schedule_custom_recording()
            }
        }
    }
}
