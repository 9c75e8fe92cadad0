import QtQuick
import QtQuick.Controls
import Korvante

// The channel column: the listed group's name, the count with the group's lock button and the find
// box, and the 72-px channel rows (the sponsored card at AdSlots' `channel_ad_row` takes one row and
// every channel after it reports its own index). With no rows the empty-list note shares the height.
Item {
    id: finder
    readonly property int ad_row: AdSlots.channel_ad_row
    readonly property bool empty: list.count === 0
    readonly property real row_width: Math.max(width - 14, 50)
    readonly property alias list_view: list
    readonly property alias find_box: find_box
    // Hands the keys back to the window (after Escape or Return in the find box, a click on a row).
    signal keys_back

    // A row's click or menu choice may rebuild the list and destroy the row while its handler runs, so the
    // row hands it here in one call (nothing of the row is read after the application is asked), and the
    // keys go back first.
    function row_clicked(channel_index) {
        finder.keys_back();
        MainWindow.invoke_play_channel_row(channel_index);
    }
    function row_menu_action(channel_index, action) {
        finder.keys_back();
        MainWindow.invoke_channel_menu_action(channel_index, action);
    }
    function ad_clicked() {
        finder.keys_back();
        AdSlots.invoke_open_ad_link("channel");
    }

    // Ctrl+L: the find box takes the keys once the live page shows (it may just be coming back).
    Connections {
        target: MainWindow
        function onFocus_channel_finder_called() { Qt.callLater(find_box.focus_input) }
    }

    // Brings a channel's row fully into view, moving as little as possible, at once.
    function scroll_into_view(index) {
        const y = LiveLayout.channel_scroll_y(index, ad_row, list.contentY, list.height);
        if (y >= 0)
            list.contentY = y;
    }

    readonly property var cells: BoxLayout.solve([
        { min: heading.implicitHeight, max: heading.implicitHeight, preferred: heading.implicitHeight },
        { min: 44, max: 44, preferred: 44 },
        { min: 50, max: BoxLayout.no_maximum, preferred: 50 },
        empty ? { min: note.implicitHeight, max: BoxLayout.no_maximum, preferred: note.implicitHeight } : null
    ], height, 4, 30, 0, 0)
    readonly property var count_cells: BoxLayout.solve([
        // The count keeps its whole text; the find box gives way down to 160 in a narrow column.
        { min: count_text.implicitWidth, max: BoxLayout.no_maximum, preferred: count_text.implicitWidth },
        lock_loader.active ? { min: lock_loader.pill_width, max: BoxLayout.no_maximum, preferred: lock_loader.pill_width, stretch: 0 } : null,
        { min: 160, max: 220, preferred: 220, stretch: 0 }
    ], width - 14, 12, 6, 6, 0)

    Accessible.ignored: true

    Item {
        objectName: "finder_heading_row"
        x: 4
        y: finder.cells[0]
        width: finder.width - 14
        height: finder.cells[1]
        Text {
            id: heading
            objectName: "finder_heading"
            x: 6
            width: parent.width - 12
            height: parent.height
            text: MainWindow.current_group_name
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(36 * Theme.scale)
            font.weight: 700
            font.letterSpacing: -0.9
            elide: Text.ElideRight
            maximumLineCount: 1
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Item {
        id: count_row
        objectName: "finder_count_row"
        x: 4
        y: finder.cells[2]
        width: finder.width - 14
        height: finder.cells[3]
        Text {
            id: count_text
            objectName: "channel_count"
            x: finder.count_cells[0]
            width: finder.count_cells[1]
            height: count_row.height - 8
            text: LiveLayout.count_text(list.count, finder.ad_row)
            color: Theme.text_muted
            font.pointSize: TextSize.points(13 * Theme.scale)
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            id: lock_loader
            objectName: "group_lock_button"
            readonly property real pill_width: item ? item.implicitWidth : 0
            active: MainWindow.group_selected
            visible: active
            x: finder.count_cells[2]
            width: finder.count_cells[3]
            height: count_row.height - 8
            sourceComponent: GroupLockButton {}
        }
        SearchField {
            id: find_box
            objectName: "find_box"
            x: finder.count_cells[4]
            width: finder.count_cells[5]
            height: 44
            placeholder: "Find a channel"
            // The box is the property both ways: the application's clears show at once, and the user's
            // text is there for whoever reads it (the sponsored card hides while a search is typed).
            text: MainWindow.channel_finder_text
            onEdited: text => {
                MainWindow.channel_finder_text = text;
                MainWindow.invoke_find_channel(text);
            }
            onFinished: finder.keys_back()
        }
    }
    ListView {
        id: list
        objectName: "channel_list"
        x: 4
        y: finder.cells[4]
        width: finder.row_width
        height: finder.cells[5]
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        model: MainWindow.channel_rows
        readonly property real slot_width: Math.max(width - (strip.shown ? 14 : 0), 0)
        ScrollBar.vertical: ScrollStrip {
            id: strip
        }
        delegate: Item {
            id: slot
            required property int index
            required property var row
            readonly property bool sponsored: index === finder.ad_row
            readonly property int channel_index: finder.ad_row >= 0 && index > finder.ad_row ? index - 1 : index
            objectName: "channel_slot_" + index
            width: list.slot_width
            height: 72
            Loader {
                objectName: "channel_entry"
                active: !slot.sponsored
                visible: active
                sourceComponent: ChannelEntry {
                    width: slot.width
                    height: 72
                    row: slot.row
                    show_number: MainWindow.channel_numbers_visible
                    show_logo: MainWindow.channel_logos_visible
                    reorderable: MainWindow.current_group_name === "Favourites"
                    onClicked: finder.row_clicked(slot.channel_index)
                    onDouble_clicked: MainWindow.invoke_play_channel_fullscreen(slot.channel_index)
                    onMenu_action: action => finder.row_menu_action(slot.channel_index, action)
                }
            }
            Loader {
                objectName: "sponsored_entry"
                active: slot.sponsored
                visible: active
                sourceComponent: SponsoredChannelEntry {
                    width: slot.width
                    height: 72
                    media_width: (MainWindow.channel_numbers_visible ? 40 : 0) + (MainWindow.channel_logos_visible ? 42 : 0)
                    text_scale: Theme.scale
                    onClicked: finder.ad_clicked()
                }
            }
        }
        Accessible.role: Accessible.List
        // A list is named by the heading above it, not a label of its own.
        Accessible.name: ""
    }
    Loader {
        id: note_loader
        objectName: "channel_list_empty_note"
        active: finder.empty
        visible: active
        x: 4
        y: finder.cells[6]
        width: finder.width - 14
        height: finder.cells[7]
        sourceComponent: note_component
    }
    // Measured outside the loader so the column can give the note its height before it exists.
    Text {
        id: note
        visible: false
        width: finder.width - 14
        text: MainWindow.channel_list_empty_text
        textFormat: Text.PlainText
        font.pointSize: TextSize.points(15 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.ignored: true
    }
    Component {
        id: note_component
        Text {
            text: MainWindow.channel_list_empty_text
            textFormat: Text.PlainText
            color: Theme.text_muted
            font.pointSize: TextSize.points(15 * Theme.scale)
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
