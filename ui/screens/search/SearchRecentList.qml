import QtQuick
import Korvante

// The recent searches above the help text: a heading with "Clear all", then one row of chips that
// neither wraps nor shrinks.
Item {
    id: list
    readonly property real heading_height: Math.max(36, heading.implicitHeight)

    implicitHeight: heading_height + 14 + 40
    height: implicitHeight
    Accessible.ignored: true

    Text {
        id: heading
        objectName: "recent_heading"
        x: 0
        width: list.width - clear_all.width
        height: list.heading_height
        text: "Recent searches"
        font.pointSize: TextSize.points(20 * Theme.scale)
        font.weight: 700
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    SearchClearAllButton {
        id: clear_all
        objectName: "clear_all"
        x: list.width - width
        y: (list.heading_height - 36) / 2
        onClicked: MainWindow.invoke_clear_recent_searches()
    }
    Row {
        objectName: "chip_row"
        y: list.heading_height + 14
        height: 40
        spacing: 10
        Repeater {
            model: MainWindow.recent_search_rows
            delegate: SearchRecentRow {
                required property int index
                required property string display
                objectName: "chip"
                query: display
                onPicked: MainWindow.invoke_use_recent_search(index)
                onForget: MainWindow.invoke_remove_recent_search(index)
            }
        }
    }
}
