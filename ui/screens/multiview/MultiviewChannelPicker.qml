import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Korvante

// The channel picker of the multiview window: a dimmed layer with a card holding the title, the search
// field, the application's note, the channels found and "Cancel". The application fills the list on every
// edit and closes the picker when a row is chosen.
// Its search field has the keys from the start, so typing searches at once; Down and Up move the current
// row through the results, Return chooses it, and Escape hands the keys back to the window (a second one
// closes the picker).
// The picker is modal: its touch areas take their presses with an exclusive grab, so no press inside it
// reaches the header or the tiles beneath. `closed_by_press` reports where a click closed it.
Rectangle {
    id: picker
    signal keys_wanted
    signal closed_by_press(point scene_position)

    readonly property real card_w: Math.min(width - 80, 560)
    readonly property real card_h: Math.min(height - 80, 620)
    // The row that Down and Up reached (-1: none); a new search starts again from none.
    property int current_row: -1

    Component.onCompleted: search.focus_input()
    Connections {
        target: MultiviewWindow
        function onPicker_rows_changed() { picker.current_row = -1 }
    }
    function step(by) {
        if (list.count === 0)
            return;
        picker.current_row = Math.max(0, Math.min(list.count - 1, picker.current_row + by));
        list.positionViewAtIndex(picker.current_row, ListView.Contain);
    }

    color: "#B3000000"
    Accessible.ignored: true

    // A click on the dimmed layer closes the picker; the card's own area keeps it from clicks inside.
    TapHandler {
        objectName: "dim_touch"
        gesturePolicy: TapHandler.WithinBounds
        onTapped: point => {
            picker.closed_by_press(point.scenePosition);
            MultiviewWindow.picker_tile = -1;
        }
    }

    Rectangle {
        id: card
        objectName: "card"
        x: (picker.width - picker.card_w) / 2
        y: (picker.height - picker.card_h) / 2
        width: picker.card_w
        height: picker.card_h
        radius: 20
        color: Theme.panel
        border.width: 1
        border.color: Theme.panel_border
        Accessible.ignored: true

        TapHandler {
            objectName: "card_touch"
            gesturePolicy: TapHandler.WithinBounds
        }

        ColumnLayout {
            anchors.fill: parent
            anchors.margins: 22
            spacing: 12

            Text {
                objectName: "picker_title"
                Layout.fillWidth: true
                text: "Channel for tile " + (MultiviewWindow.picker_tile + 1)
                maximumLineCount: 1
                font.pointSize: TextSize.points(20 * Theme.scale)
                font.weight: 700
                color: Theme.text
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SearchField {
                id: search
                objectName: "search"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                placeholder: "Find a channel"
                steps: true
                onEdited: text => MultiviewWindow.invoke_search_edited(text)
                onStepped: by => picker.step(by)
                onReturned: {
                    if (picker.current_row >= 0)
                        MultiviewWindow.invoke_channel_picked(picker.current_row);
                }
                onFinished: picker.keys_wanted()
            }
            Text {
                objectName: "picker_note"
                Layout.fillWidth: true
                text: MultiviewWindow.picker_note
                maximumLineCount: 1
                elide: Text.ElideRight
                font.pointSize: TextSize.points(12 * Theme.scale)
                color: Theme.text_faint
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            ListView {
                id: list
                objectName: "picker_list"
                Layout.fillWidth: true
                Layout.fillHeight: true
                Layout.minimumHeight: 50
                clip: true
                model: MultiviewWindow.picker_rows
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {
                    policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AsNeeded
                }
                Accessible.role: Accessible.List
                // A list is named by the heading above it, not a label of its own.
                Accessible.name: ""
                delegate: MultiviewPickerRow {
                    required property int index
                    required property var row
                    width: list.width
                    row_index: index
                    picker_row: row
                    current: index === picker.current_row
                    onPicked_at: at => picker.closed_by_press(at)
                }
            }
            Item {
                objectName: "cancel_row"
                Layout.fillWidth: true
                Layout.preferredHeight: 44
                Rectangle {
                    objectName: "cancel"
                    x: Math.max(parent.width - width, 0)
                    width: cancelLabel.implicitWidth + 40
                    height: 44
                    radius: 22
                    color: cancelTap.pressed ? "#2BFFFFFF" : cancelHover.hovered ? Theme.button_hover_fill : Theme.button_fill
                    Behavior on color {
                        enabled: Theme.animations
                        ColorAnimation {
                            duration: 180
                            easing.type: Easing.Linear
                        }
                    }
                    Accessible.role: Accessible.Button
                    Accessible.name: "Cancel"
                    Accessible.onPressAction: picker.cancel()
                    Text {
                        id: cancelLabel
                        x: 20
                        height: 44
                        text: "Cancel"
                        verticalAlignment: Text.AlignVCenter
                        font.pointSize: TextSize.points(14 * Theme.scale)
                        font.weight: 600
                        color: Theme.text
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    TapHandler {
                        id: cancelTap
                        gesturePolicy: TapHandler.ReleaseWithinBounds
                        onTapped: point => {
                            picker.closed_by_press(point.scenePosition);
                            picker.cancel();
                        }
                    }
                    HoverHandler {
                        id: cancelHover
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }
    }

    function cancel() {
        MultiviewWindow.picker_tile = -1;
        picker.keys_wanted();
    }
}
