import QtQuick
import QtQuick.Layouts
import Korvante

// One download: title, detail (red after a failure), a thin bar while it runs or waits paused, then Play,
// Pause, Resume or Try again by state, and the two-click Delete a recording has too.
Rectangle {
    id: row_item
    property var row
    property int index: -1
    // Armed by the first press on Delete; the page keeps it by download, as it does a recording's.
    property bool confirm_delete: false
    readonly property string state_text: row ? row.state : ""
    signal delete_armed
    signal delete_clicked

    implicitHeight: 80
    height: 80
    radius: 14
    color: Theme.row_fill

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        spacing: 12

        RowTexts {
            id: texts
            gap: 6
            title: row_item.row ? row_item.row.title : ""
            detail: row_item.row ? row_item.row.detail : ""
            detail_colour: row_item.state_text === "FAILED" ? Theme.danger : Theme.text_muted
            Loader {
                objectName: "download_progress"
                active: row_item.state_text === "DOWNLOADING" || row_item.state_text === "PAUSED"
                visible: active
                width: texts.width
                height: 3
                sourceComponent: Rectangle {
                    objectName: "progress_track"
                    radius: 2
                    color: Theme.veil
                    Rectangle {
                        objectName: "progress_fill"
                        width: parent.width * (row_item.row ? row_item.row.progress : 0)
                        height: 3
                        radius: 2
                        color: Theme.text
                    }
                }
            }
        }
        Loader {
            objectName: "download_play"
            active: row_item.row ? row_item.row.completed : false
            visible: active
            Layout.preferredWidth: item ? item.implicitWidth : 0
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: PlayButton {
                onClicked: MainWindow.invoke_play_download(row_item.index)
            }
        }
        Loader {
            objectName: "download_pause"
            active: row_item.state_text === "DOWNLOADING"
            visible: active
            Layout.preferredWidth: item ? item.implicitWidth : 0
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: PageTextButton {
                label: "Pause"
                onClicked: MainWindow.invoke_retry_download(row_item.index)
            }
        }
        Loader {
            objectName: "download_resume"
            active: row_item.state_text === "PAUSED" || row_item.state_text === "FAILED"
            visible: active
            Layout.preferredWidth: item ? item.implicitWidth : 0
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: PageTextButton {
                label: row_item.state_text === "FAILED" ? "Try again" : "Resume"
                onClicked: MainWindow.invoke_retry_download(row_item.index)
            }
        }
        PageTextButton {
            objectName: "download_delete"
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
