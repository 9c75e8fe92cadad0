import QtQuick
import QtQuick.Layouts
import Korvante

// Everything inside the multiview window: the key handler, the header, the tiles and the picker. The
// tile size follows the window and the layout; the application reads it back to size the pictures.
Item {
    id: frame

    readonly property real tile_w: (width - 34) / 2
    readonly property real tile_h: {
        if (MultiviewWindow.tile_count === 4)
            return (height - 86) / 2;
        const row = tile_w * 9 / 16;
        return isNaN(row) ? height - 86 : Math.min(height - 86, row);
    }
    readonly property string status_shown: MultiviewWindow.status_text !== "" ? MultiviewWindow.status_text : MultiviewWindow.hint_text

    Binding {
        target: MultiviewWindow
        property: "tile_width"
        value: frame.tile_w
    }
    Binding {
        target: MultiviewWindow
        property: "tile_height"
        value: frame.tile_h
    }

    // The keys go back to the key handler; a text field that had them lets go first.
    function give_keys_back() {
        const item = Window.activeFocusItem;
        if (item && item !== keyFocus)
            item.focus = false;
        keyFocus.forceActiveFocus();
    }

    // The keys are compared by their text. Recognised keys are used even when they raise nothing (a digit
    // beyond the layout, Return with no heard tile); others pass on, and so does any key held with Ctrl,
    // Alt or Meta: those are not this window's keys.
    function key(text, modifiers) {
        if (modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier))
            return false;
        if (MultiviewWindow.picker_tile >= 0) {
            if (text !== "\u001b")
                return false;
            MultiviewWindow.picker_tile = -1;
            return true;
        }
        if (text === "\u001b") {
            MultiviewWindow.invoke_close_clicked();
            return true;
        }
        if (text === "1" || text === "2" || text === "3" || text === "4") {
            const n = Number(text) - 1;
            if (n < MultiviewWindow.tile_count)
                MultiviewWindow.invoke_hear_tile(n);
            return true;
        }
        if (text === "\n") {
            for (let i = 0; i < Math.min(4, tiles.count); ++i) {
                if (tiles.itemAt(i) && tiles.itemAt(i).tile_row.heard) {
                    MultiviewWindow.invoke_full_screen_tile(i);
                    break;
                }
            }
            return true;
        }
        if (text === "m" || text === "M") {
            MultiviewWindow.invoke_toggle_sound();
            return true;
        }
        return false;
    }

    FocusScope {
        id: keyFocus
        objectName: "key_handler"
        anchors.fill: parent
        focus: true
        Accessible.ignored: true
        Keys.onPressed: event => {
            event.accepted = frame.key(KeyText.normalise(event.key, event.text, event.modifiers), event.modifiers);
        }
        TapHandler {
            onTapped: keyFocus.forceActiveFocus()
        }
    }

    RowLayout {
        id: header
        objectName: "header"
        x: 0
        y: 0
        width: frame.width
        height: 64
        spacing: 10
        Accessible.ignored: true

        Item {
            Layout.leftMargin: 18
            Layout.preferredWidth: 30
            Layout.preferredHeight: 30
            Layout.alignment: Qt.AlignVCenter
            BrandLogo {
                objectName: "brand_logo"
                size: 30
            }
        }
        Text {
            objectName: "title"
            Layout.preferredHeight: 64
            text: "Multiview"
            verticalAlignment: Text.AlignVCenter
            font.pointSize: TextSize.points(18 * Theme.scale)
            font.weight: 800
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Item {
            objectName: "spacer"
            Layout.preferredWidth: 10
            Layout.preferredHeight: 64
        }
        MultiviewHeaderButton {
            objectName: "two_tiles"
            Layout.preferredWidth: implicitWidth
            Layout.alignment: Qt.AlignVCenter
            label: "2 channels"
            selected: MultiviewWindow.tile_count === 2
            onClicked: {
                MultiviewWindow.invoke_layout_chosen(2);
                frame.give_keys_back();
            }
        }
        MultiviewHeaderButton {
            objectName: "four_tiles"
            Layout.preferredWidth: implicitWidth
            Layout.alignment: Qt.AlignVCenter
            label: "4 channels"
            selected: MultiviewWindow.tile_count === 4
            onClicked: {
                MultiviewWindow.invoke_layout_chosen(4);
                frame.give_keys_back();
            }
        }
        Text {
            objectName: "status_line"
            Layout.fillWidth: true
            Layout.preferredHeight: 64
            text: frame.status_shown
            elide: Text.ElideRight
            maximumLineCount: 1
            verticalAlignment: Text.AlignVCenter
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: MultiviewWindow.status_text !== "" ? Theme.text : Theme.text_faint
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        MultiviewHeaderButton {
            objectName: "close"
            Layout.preferredWidth: implicitWidth
            Layout.rightMargin: 14
            Layout.alignment: Qt.AlignVCenter
            label: "Close"
            onClicked: MultiviewWindow.invoke_close_clicked()
        }
    }

    Repeater {
        id: tiles
        objectName: "tiles"
        model: MultiviewWindow.tiles
        delegate: MultiviewTile {
            required property int index
            required property var row
            tile_index: index
            tile_row: row
            frame_height: frame.height
            onKeys_wanted: frame.give_keys_back()
            // The picker that a click opened keeps the rest of a double click too, rather than closing.
            onChannel_asked: at => {
                if (MultiviewWindow.picker_tile >= 0)
                    pressGuard.arm(frame.mapFromItem(null, at));
            }
        }
    }

    Loader {
        objectName: "picker"
        anchors.fill: parent
        active: MultiviewWindow.picker_tile >= 0
        visible: active
        // Its search field had the keys: however it closed, they go back to the key handler.
        onActiveChanged: if (!active) frame.give_keys_back()
        sourceComponent: MultiviewChannelPicker {
            onKeys_wanted: frame.give_keys_back()
            onClosed_by_press: at => pressGuard.arm(frame.mapFromItem(null, at))
        }
    }

    // When a click opens or closes the picker, the second press of a double click would land on the picker
    // (closing it) or on the tile it uncovered. This keeps that press, where and as long as the toolkit
    // counts it as a double click.
    Item {
        id: pressGuard
        objectName: "press_guard"
        readonly property real reach: Math.max(Qt.styleHints.mouseDoubleClickDistance, 1)
        function arm(at) {
            x = at.x - reach;
            y = at.y - reach;
            visible = true;
            guardTime.restart();
        }
        width: 2 * reach
        height: 2 * reach
        visible: false
        Accessible.ignored: true
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: pressGuard.visible = false
        }
        Timer {
            id: guardTime
            interval: Qt.styleHints.mouseDoubleClickInterval
            onTriggered: pressGuard.visible = false
        }
    }
}
