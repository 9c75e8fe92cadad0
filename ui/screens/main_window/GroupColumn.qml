import QtQuick
import QtQuick.Controls
import Korvante

// The groups column: the "Groups" heading over the list of `group_rows` (the three built-in lists,
// then the groups). A click selects the group and hands the keys back to the window; rows past the
// built-in three offer the group menu.
Item {
    id: column
    readonly property real list_width: Math.max(236 * Theme.scale - 30, 50)
    readonly property var cells: BoxLayout.solve([{ min: 32, max: 32, preferred: 32 },
                                                  { min: 50, max: BoxLayout.no_maximum, preferred: 50 }],
                                                 height, 2, 34, 12, 0)
    signal row_clicked

    // Selecting a group rebuilds the list under the row that asked, so the row hands its index here in one
    // call and the keys go back before the application is asked.
    function select(index) {
        column.row_clicked();
        MainWindow.invoke_select_group(index);
    }
    function menu_action(index, action) {
        column.row_clicked();
        MainWindow.invoke_group_menu_action(index, action);
    }

    width: 236 * Theme.scale
    Accessible.ignored: true

    Text {
        objectName: "groups_heading"
        x: 20
        y: column.cells[0]
        width: 236 * Theme.scale - 30
        height: 32
        text: "Groups"
        color: Theme.text_muted
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 600
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ListView {
        id: list
        objectName: "group_list"
        x: 20
        y: column.cells[2]
        width: column.list_width
        height: column.cells[3]
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: MainWindow.group_rows
        readonly property real row_width: Math.max(width - (strip.shown ? 14 : 0), 0)
        ScrollBar.vertical: ScrollStrip {
            id: strip
        }
        delegate: ListEntry {
            required property int index
            required property var row
            objectName: "group_entry_" + index
            width: list.row_width
            entry: row
            menu_enabled: index > 2
            onClicked: column.select(index)
            onMenu_action: action => column.menu_action(index, action)
        }
        Accessible.role: Accessible.List
        // A list is named by the heading above it, not a label of its own.
        Accessible.name: ""
    }
}
