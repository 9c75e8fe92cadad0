import QtQuick
import QtQuick.Layouts
import Korvante

// One recording: its group heading when it opens a group, then the 76-px card with the dot of a running
// recording, the title and second line, and Play, Cancel or Stop, or the two-click Delete.
Item {
    id: row_item
    property var row
    // Armed by the first press on Delete. The page keeps it by recording, so that the refresh every few
    // seconds (a new model, new rows) does not take back a press the user made.
    property bool confirm_delete: false
    readonly property string state_text: row ? row.state_text : ""
    // Channel, times, and the state's detail when it has one.
    readonly property string second_line: {
        if (!row)
            return "";
        const head = row.channel_name + " · " + row.when_text;
        return row.detail_text !== "" ? head + " · " + row.detail_text : head;
    }
    signal play_clicked
    signal cancel_clicked
    signal delete_clicked
    signal delete_armed

    implicitHeight: heading.active ? 122 : 76
    implicitWidth: card_row.implicitWidth

    RecordingRowHeading {
        id: heading
        objectName: "group_heading"
        width: row_item.width
        show_heading: row_item.row ? row_item.row.starts_group : false
        heading: row_item.row ? row_item.row.group_heading : ""
    }

    Rectangle {
        id: card
        objectName: "recording_card"
        y: heading.active ? 46 : 0
        width: row_item.width
        height: 76
        radius: 14
        color: Theme.row_fill

        RowLayout {
            id: card_row
            anchors.fill: parent
            anchors.leftMargin: 18
            anchors.rightMargin: 14
            spacing: 12

            RecordingRowLiveDot {
                objectName: "recording_dot"
                state_text: row_item.state_text
                Layout.preferredWidth: 9
                Layout.minimumWidth: 9
                Layout.maximumWidth: 9
                Layout.preferredHeight: 9
                Layout.alignment: Qt.AlignVCenter
            }
            RowTexts {
                objectName: "recording_texts"
                title: row_item.row ? row_item.row.title : ""
                detail: row_item.second_line
                detail_colour: row_item.state_text === "FAILED" ? Theme.danger : Theme.text_muted
            }
            Loader {
                objectName: "recording_play"
                active: row_item.row ? row_item.row.has_file : false
                visible: active
                Layout.preferredWidth: item ? item.implicitWidth : 0
                Layout.preferredHeight: 38
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: PlayButton {
                    onClicked: row_item.play_clicked()
                }
            }
            Loader {
                objectName: "recording_cancel"
                active: row_item.state_text === "RECORDING" || row_item.state_text === "SCHEDULED"
                visible: active
                Layout.preferredWidth: item ? item.implicitWidth : 0
                Layout.preferredHeight: 38
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: PageTextButton {
                    label: row_item.state_text === "RECORDING" ? "Stop" : "Cancel"
                    onClicked: row_item.cancel_clicked()
                }
            }
            Loader {
                objectName: "recording_delete"
                active: row_item.state_text === "COMPLETED" || row_item.state_text === "FAILED"
                visible: active
                Layout.preferredWidth: item ? item.implicitWidth : 0
                Layout.preferredHeight: 38
                Layout.alignment: Qt.AlignVCenter
                sourceComponent: PageTextButton {
                    label: row_item.confirm_delete ? "Confirm delete" : "Delete"
                    onClicked: {
                        if (!row_item.confirm_delete) {
                            row_item.delete_armed();
                            return;
                        }
                        row_item.delete_clicked();
                    }
                }
            }
        }
    }
}
