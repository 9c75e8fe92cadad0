import QtQuick
import Korvante

// The Recordings page: one scrolling column with the recordings, the programmes kept for later and the
// downloads, each list read straight from the main window's models, or its hint while it is empty.
Rectangle {
    id: page
    objectName: "recordings_page"
    // Blue at a quarter alpha (QML writes the alpha first).
    property color backdrop_tint: "#404664EB"
    readonly property real column_width: Math.min(width, 980)
    readonly property real content_width: column_width - 50
    signal open_recordings_folder
    signal open_downloads_folder
    // The recording whose Delete waits for its second press (-1: none); a page left and opened again asks anew.
    property real armed_delete: -1
    // The same for a download.
    property real armed_download: -1

    color: Theme.background
    onVisibleChanged: {
        armed_delete = -1;
        armed_download = -1;
    }

    // Escape hands the keys back to the window from any button of the page; Tab's button is kept in view.
    Keys.onEscapePressed: MainWindow.focus_key_handler()
    FocusFollower {
        view: scroller
    }

    // Takes the presses nothing above takes, so they do not reach the live view underneath.
    Item {
        anchors.fill: parent
        TapHandler {}
    }

    PageBackdrop {
        objectName: "recordings_backdrop"
        x: page.width - 900
        y: -300
        width: 1300
        height: 900
        tint: Qt.rgba(page.backdrop_tint.r, page.backdrop_tint.g, page.backdrop_tint.b, page.backdrop_tint.a * 0.6)
    }

    Flickable {
        id: scroller
        objectName: "recordings_scroll"
        anchors.fill: parent
        clip: true
        contentWidth: Math.max(width, page.column_width)
        contentHeight: column.height + 72
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            objectName: "recordings_column"
            x: 14
            y: 36
            width: page.content_width
            spacing: 8

            Item {
                id: header
                objectName: "recordings_header"
                width: column.width
                height: Math.max(title.implicitHeight, 40)
                Text {
                    id: title
                    objectName: "recordings_title"
                    width: header.width - 12 - folder_button.width
                    height: header.height
                    text: "Recordings"
                    font.pointSize: TextSize.points(36 * Theme.scale)
                    font.weight: 700
                    font.letterSpacing: -0.9
                    color: Theme.text
                    verticalAlignment: Text.AlignVCenter
                    wrapMode: Text.NoWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                PageTextButton {
                    id: folder_button
                    objectName: "recordings_folder_button"
                    x: header.width - width
                    y: (header.height - height) / 2
                    width: implicitWidth
                    height: 40
                    label: "Open the folder"
                    icon_path: "M3 7a2 2 0 0 1 2-2h4l2 2h8a2 2 0 0 1 2 2v8a2 2 0 0 1-2 2H5a2 2 0 0 1-2-2z"
                    onClicked: page.open_recordings_folder()
                }
            }
            Text {
                objectName: "recordings_description"
                width: column.width
                text: "Record the channel playing from the Live page, or any programme from the Guide. Recordings run while KORVANTE is open."
                font.pointSize: TextSize.points(14 * Theme.scale)
                color: Theme.text_muted
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Repeater {
                id: recordings
                model: MainWindow.recording_rows
                // The row raises the window's callbacks with its position in the model.
                delegate: RecordingRow {
                    objectName: "recording_row_" + model.index
                    row: model.row
                    width: column.width
                    height: implicitHeight
                    confirm_delete: row !== undefined && row.recording_id === page.armed_delete
                    onPlay_clicked: MainWindow.invoke_play_recording(model.index)
                    onCancel_clicked: MainWindow.invoke_cancel_recording(model.index)
                    onDelete_armed: page.armed_delete = row.recording_id
                    onDelete_clicked: {
                        page.armed_delete = -1;
                        MainWindow.invoke_delete_recording(model.index);
                    }
                }
            }
            Loader {
                objectName: "recordings_empty"
                active: recordings.count === 0
                visible: active
                width: column.width
                sourceComponent: RecordingsEmptyNote {}
            }
            SectionHeading {
                width: column.width
                text: "WATCH LATER"
            }
            Loader {
                objectName: "watch_later_empty"
                active: watch_later.count === 0
                visible: active
                width: column.width
                sourceComponent: WatchLaterEmptyNote {}
            }
            Repeater {
                id: watch_later
                model: MainWindow.watch_later_rows
                delegate: WatchLaterRow {
                    objectName: "watch_later_row_" + model.index
                    row: model.row
                    index: model.index
                    width: column.width
                }
            }
            Item {
                id: downloads_header
                objectName: "downloads_header"
                width: column.width
                height: 44
                SectionHeading {
                    width: downloads_header.width - downloads_button.width
                    text: "DOWNLOADS"
                }
                PageTextButton {
                    id: downloads_button
                    objectName: "downloads_folder_button"
                    x: downloads_header.width - width
                    y: 12
                    width: implicitWidth
                    height: 32
                    label: "Open the folder"
                    onClicked: page.open_downloads_folder()
                }
            }
            Loader {
                objectName: "downloads_empty"
                active: downloads.count === 0
                visible: active
                width: column.width
                sourceComponent: DownloadsEmptyNote {}
            }
            Repeater {
                id: downloads
                model: MainWindow.download_rows
                delegate: DownloadRow {
                    objectName: "download_row_" + model.index
                    row: model.row
                    index: model.index
                    width: column.width
                    confirm_delete: row !== undefined && row.download_id === page.armed_download
                    onDelete_armed: page.armed_download = row.download_id
                    onDelete_clicked: {
                        page.armed_download = -1;
                        MainWindow.invoke_delete_download(model.index);
                    }
                }
            }
        }
    }

    component SectionHeading: Text {
        height: 44
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        color: Theme.text_muted
        verticalAlignment: Text.AlignBottom
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
