import QtQuick
import Korvante

// "Who's watching?": the logo, the heading, one tile per profile in one centred row (it spills over both
// edges rather than wrap), "Add profile" while there is room for another, "Manage profiles", and "Cancel"
// when the user opened it and may leave. Every action only raises a window callback.
Rectangle {
    id: picker
    readonly property int row_count: rows.count
    readonly property bool by_user: MainWindow.profile_picker_by_user
    readonly property real content_height: 74.1176 + 34 + heading.height + 34 + 206 + 34 + 44

    // Back to the picker's own key handler, as when it was created (after the PIN dialog on top of it).
    function take_keys() {
        keys.forceActiveFocus();
    }

    color: Theme.background
    // The halo starts above the picker: it must not spill onto the menu row.
    clip: true
    Accessible.ignored: true
    Component.onCompleted: take_keys()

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

    Item {
        id: keys
        objectName: "picker_keys"
        anchors.fill: parent
        focus: true
        Accessible.ignored: true
        Keys.onPressed: event => {
            if (event.text === "\u001b" && picker.by_user) {
                MainWindow.invoke_close_profile_picker();
                event.accepted = true;
            } else {
                event.accepted = false;
            }
        }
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
                objectName: "picker_manage"
                text: "Manage profiles"
                onClicked: MainWindow.invoke_manage_profiles()
            }
            Loader {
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
