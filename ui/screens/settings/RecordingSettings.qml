import QtQuick
import Korvante

// Section 3 of the settings page, "Recording": the folder recordings go to, with "Change…" and "Open",
// how early a recording starts and how late it ends, and a note on the files.
Item {
    id: section
    objectName: "recording_settings"
    implicitHeight: column.implicitHeight
    implicitWidth: column.implicitWidth

    Column {
        id: column
        width: section.width
        spacing: 16

        SettingsHeading {
            objectName: "folder_heading"
            width: column.width
            text: "Folder"
        }
        Rectangle {
            objectName: "folder_box"
            width: column.width
            height: 58
            radius: 14
            color: Theme.row_fill
            Accessible.ignored: true
            Text {
                objectName: "folder_text"
                x: 18
                y: 0
                // Up to "Change…": a long path ends in an ellipsis before the buttons.
                width: Math.max(0, change.x - 10 - 18)
                height: 58
                text: MainWindow.recordings_folder_text
                textFormat: Text.PlainText
                elide: Text.ElideRight
                maximumLineCount: 1
                verticalAlignment: Text.AlignVCenter
                font.pointSize: TextSize.points(14 * Theme.scale)
                color: Theme.text_secondary
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            PillButton {
                activeFocusOnTab: true
                id: change
                objectName: "change_folder"
                x: open.x - 10 - width
                y: 10
                height: 38
                width: implicitWidth
                text: "Change…"
                caption: "Change…"
                settings_shape: true
                onClicked: MainWindow.invoke_pick_recordings_folder()
            }
            PillButton {
                activeFocusOnTab: true
                id: open
                objectName: "open_folder"
                x: parent.width - 10 - width
                y: 10
                height: 38
                width: implicitWidth
                text: "Open"
                caption: "Open"
                settings_shape: true
                onClicked: MainWindow.invoke_open_recordings_folder()
            }
        }
        ChoiceRow {
            objectName: "pad_before_choices"
            width: column.width
            title: "Start early by"
            options: ["0", "1 min", "2 min", "5 min", "10 min", "15 min"]
            selected: MainWindow.rec_pad_before_index
            onChosen: index => MainWindow.invoke_choose_recording_padding(false, index)
        }
        ChoiceRow {
            objectName: "pad_after_choices"
            width: column.width
            title: "End late by"
            options: ["0", "1 min", "2 min", "5 min", "10 min", "15 min", "30 min"]
            selected: MainWindow.rec_pad_after_index
            onChosen: index => MainWindow.invoke_choose_recording_padding(true, index)
        }
        SettingsNote {
            objectName: "recording_note"
            width: column.width
            size: 13
            text: "Recordings are saved as .ts files that VLC and most players open. They run while KORVANTE is open, and most accounts allow one stream at a time: recording one channel while watching another may not work."
        }
    }
}
