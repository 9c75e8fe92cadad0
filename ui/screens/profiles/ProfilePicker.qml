import QtQuick
import Korvante

// "Who's watching?": the logo, the heading, one tile per profile in one centred row (it spills over both
// edges rather than wrap), "Add profile" while there is room for another, "Manage profiles", and "Cancel"
// when the user opened it and may leave. Every action only raises a window callback.
// It is used with the keys too (a profile with its own PIN is asked for at every start): the tiles and
// buttons are stops that Right, Left, Tab and Shift+Tab go through, Return or Space chooses the one
// with the focus, and Escape closes the picker when it may be left.
Rectangle {
    id: picker
    readonly property int row_count: rows.count
    readonly property bool by_user: MainWindow.profile_picker_by_user
    readonly property real content_height: 74.1176 + 34 + heading.height + 34 + 206 + 34 + 44

    // The keys go to the stop that had them, else the first tile (at creation, after the PIN dialog on
    // top of it).
    function take_keys() {
        const all = picker.stops();
        (all.indexOf(picker.last_stop) >= 0 ? picker.last_stop : all[0]).forceActiveFocus();
    }

    property Item last_stop: null
    // The tiles, "Add profile", "Manage profiles" and "Cancel", in their order on the screen.
    function stops() {
        const all = [];
        for (let i = 0; i < rows.count; ++i) {
            if (rows.itemAt(i))
                all.push(rows.itemAt(i));
        }
        for (const item of [add_loader.item, manage, cancel_loader.item]) {
            if (item)
                all.push(item);
        }
        return all;
    }
    function stop_key(event) {
        const all = picker.stops();
        const at = all.findIndex(item => item.activeFocus);
        const step = event.key === Qt.Key_Right || (event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier)) ? 1
                   : event.key === Qt.Key_Left || event.key === Qt.Key_Backtab || event.key === Qt.Key_Tab ? -1 : 0;
        if (step !== 0 && all.length > 0) {
            const next = all[at < 0 ? 0 : (at + step + all.length) % all.length];
            next.forceActiveFocus();
            picker.last_stop = next;
            return true;
        }
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) && at >= 0) {
            picker.last_stop = all[at];
            all[at].clicked();
            return true;
        }
        return false;
    }

    color: Theme.background
    // The halo starts above the picker: it must not spill onto the menu row.
    clip: true
    Accessible.ignored: true
    // The tiles may come after the picker itself is complete.
    Component.onCompleted: Qt.callLater(picker.take_keys)

    Item {
        objectName: "picker_catcher"
        anchors.fill: parent
        // Takes every press that no tile or button takes, so the page underneath never sees it.
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
        }
        WheelHandler {
            onWheel: event => event.accepted = true
        }
    }

    PageBackdrop {
        objectName: "picker_backdrop"
        x: (picker.width - 1300) / 2
        y: -420
        width: 1300
        height: 900
        tint: "#334664EB"
    }

    // The stops' keys come up to here: none of them handles a key itself.
    Keys.onPressed: event => {
        if (event.text === "\u001b") {
            event.accepted = picker.by_user;
            if (picker.by_user)
                MainWindow.invoke_close_profile_picker();
            return;
        }
        event.accepted = picker.stop_key(event);
    }

    Item {
        id: content
        objectName: "picker_content"
        x: 0
        y: (picker.height - picker.content_height) / 2
        width: picker.width
        height: picker.content_height

        BrandLogo {
            objectName: "picker_logo"
            size: 56
            x: Math.max(picker.width - 56, 0) / 2
            y: 0
        }

        Text {
            id: heading
            objectName: "picker_heading"
            x: 0
            y: 74.1176 + 34
            width: picker.width
            height: implicitHeight
            text: "Who's watching?"
            textFormat: Text.PlainText
            font.pointSize: TextSize.points(42 * Theme.scale)
            font.weight: 700
            font.letterSpacing: -1
            color: Theme.text
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignTop
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            id: tileRow
            objectName: "picker_tiles"
            x: (picker.width - width) / 2
            y: heading.y + heading.height + 34
            height: 206
            spacing: 16

            Repeater {
                id: rows
                model: MainWindow.profile_rows
                delegate: ProfileTile {
                    required property int index
                    required property var row
                    objectName: "picker_tile"
                    profile: row
                    onClicked: MainWindow.invoke_pick_profile(index)
                }
            }
            Loader {
                id: add_loader
                objectName: "picker_add_tile"
                active: picker.row_count < 6
                visible: active
                sourceComponent: ProfileTile {
                    is_add: true
                    onClicked: MainWindow.invoke_add_profile_from_picker()
                }
            }
        }

        Row {
            objectName: "picker_buttons"
            x: (picker.width - width) / 2
            y: tileRow.y + 206 + 34
            height: 44
            spacing: 10

            DialogButton {
                id: manage
                objectName: "picker_manage"
                text: "Manage profiles"
                onClicked: MainWindow.invoke_manage_profiles()
            }
            Loader {
                id: cancel_loader
                objectName: "picker_cancel"
                active: picker.by_user
                visible: active
                sourceComponent: DialogButton {
                    text: "Cancel"
                    onClicked: MainWindow.invoke_close_profile_picker()
                }
            }
        }
    }
}
