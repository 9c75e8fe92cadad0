import QtQuick
import QtQuick.Layouts
import Korvante

// One kept programme: title, channel with day, times and state, Play while it can be played, Remove.
Rectangle {
    id: row_item
    property var row
    property int index: -1

    implicitHeight: 72
    height: 72
    radius: 14
    color: Theme.row_fill

    RowLayout {
        anchors.fill: parent
        anchors.leftMargin: 18
        anchors.rightMargin: 14
        spacing: 12

        RowTexts {
            title: row_item.row ? row_item.row.title : ""
            detail: row_item.row ? row_item.row.channel_name + " · " + row_item.row.when : ""
        }
        Loader {
            objectName: "watch_later_play"
            active: row_item.row ? row_item.row.playable : false
            visible: active
            Layout.preferredWidth: item ? item.implicitWidth : 0
            Layout.preferredHeight: 38
            Layout.alignment: Qt.AlignVCenter
            sourceComponent: PlayButton {
                onClicked: MainWindow.invoke_play_watch_later_item(row_item.index)
            }
        }
        PageTextButton {
            objectName: "watch_later_remove"
            label: "Remove"
            onClicked: MainWindow.invoke_remove_watch_later_item(row_item.index)
        }
    }
}
