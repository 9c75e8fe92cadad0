import QtQuick
import QtQuick.Controls
import Korvante

// Ties a playlist channel to one of its guide's channel ids by hand, or gives it back to automatic
// matching. The search input has the keys from the start; every edit asks the application for new rows.
// Escape closes it as Cancel does.
ModalFrame {
    id: dialog
    card_width: 520
    card_height: Math.min(height - 80, 620)
    closes_outside: true
    closes_by_escape: true
    field_takes_keys: true
    onOutside_clicked: MainWindow.matching_open = false
    onEscaped: MainWindow.matching_open = false

    readonly property int row_count: list.count
    readonly property real fixed_rows: title.height + 14 + current.height + 14 + 46 + 14
                                       + (hint.active ? hint.height + 14 : 0) + 14 + 44
    Component.onCompleted: input.forceActiveFocus()

    Text {
        id: title
        objectName: "match_title"
        x: 26
        y: 26
        width: 468
        height: implicitHeight
        text: "Guide for " + MainWindow.matching_channel_name
        textFormat: Text.PlainText
        color: Theme.text
        font.pointSize: TextSize.points(22 * Theme.scale)
        font.weight: 700
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: current
        objectName: "match_current"
        x: 26
        y: title.y + title.height + 14
        width: 468
        height: implicitHeight
        text: MainWindow.matching_current_text
        textFormat: Text.PlainText
        color: Theme.text_muted
        font.pointSize: TextSize.points(13 * Theme.scale)
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        id: box
        objectName: "match_search_box"
        x: 26
        y: current.y + current.height + 14
        width: 468
        height: 46
        radius: 12
        color: Theme.row_fill
        border.width: 1
        border.color: input.activeFocus ? "#59FFFFFF" : Theme.panel_border
        Accessible.ignored: true

        TextInput {
            id: input
            objectName: "match_search_input"
            x: 14
            width: 440
            height: implicitHeight
            y: (46 - height) / 2
            text: MainWindow.matching_filter_text
            color: Theme.text
            font.pointSize: TextSize.points(14 * Theme.scale)
            clip: true
            selectByMouse: true
            // Only the user's edits ask for rows: a write by the application changes the text alone.
            onTextEdited: {
                MainWindow.matching_filter_text = text;
                MainWindow.invoke_filter_guide_channels(text);
            }
            Accessible.role: Accessible.EditableText
            Accessible.editable: true
        }
        Loader {
            objectName: "match_placeholder"
            active: MainWindow.matching_filter_text === ""
            visible: active
            x: 14
            y: item ? (46 - item.height) / 2 : 0
            sourceComponent: Text {
                width: implicitWidth
                height: implicitHeight
                text: "Search the guide's channels"
                color: Theme.text_faint
                font.pointSize: TextSize.points(14 * Theme.scale)
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Loader {
        id: hint
        objectName: "match_empty_hint"
        active: dialog.row_count === 0
        visible: active
        x: 26
        y: box.y + 46 + 14
        sourceComponent: GuideMatchEmptyHint {
            width: 468
        }
    }
    ListView {
        id: list
        objectName: "match_list"
        x: 26
        y: box.y + 46 + 14 + (hint.active ? hint.height + 14 : 0)
        width: 468
        height: Math.max(50, dialog.card_height - 52 - dialog.fixed_rows)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: MainWindow.matching_rows
        ScrollBar.vertical: ScrollBar {
            policy: ScrollBar.AsNeeded
        }
        Accessible.role: Accessible.List
        Accessible.name: ""
        delegate: GuideChannelRow {
            required property int index
            required property var row
            width: list.width
            row_index: index
            row_text: row
            onChosen: i => MainWindow.invoke_choose_guide_channel(i)
        }
    }
    Item {
        objectName: "match_buttons"
        x: 26
        y: list.y + list.height + 14
        width: 468
        height: 44
        DialogButton {
            objectName: "match_automatic"
            x: cancel.x - 10 - width
            text: "Use automatic matching"
            onClicked: MainWindow.invoke_choose_guide_channel(-1)
        }
        DialogButton {
            id: cancel
            objectName: "match_cancel"
            x: 468 - width
            text: "Cancel"
            onClicked: MainWindow.matching_open = false
        }
    }
}
