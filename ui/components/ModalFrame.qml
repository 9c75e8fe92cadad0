import QtQuick
import Korvante

// The frame of the modal dialogs: a scrim over the whole area that takes every press beside the card,
// and a centred card with its shadow. The card may overhang a small area; nothing scrolls. With
// `closes_outside` a press on the card stays on the card and a click beside it raises
// `outside_clicked`; without it a click anywhere does nothing. With `closes_by_escape` Escape from anywhere
// in it raises `escaped`, and the frame takes the keys when it opens unless a field inside takes them itself
// (`field_takes_keys`).
Item {
    id: frame
    property real card_width: 480
    property real card_height: 0
    property bool closes_outside: false
    property bool closes_by_escape: false
    property bool field_takes_keys: false
    // The dialog's content, laid out in the card's own coordinates.
    default property alias content: card.data
    readonly property Item card: card
    signal outside_clicked
    signal escaped

    function take_keys() {
        if (frame.closes_by_escape && !frame.field_takes_keys)
            frame.forceActiveFocus();
    }

    Accessible.ignored: true
    // What opened the dialog may still hold the keys (a row's menu, a field of the page): the frame takes them
    // once it is built.
    Component.onCompleted: Qt.callLater(frame.take_keys)
    Keys.onPressed: event => {
        if (frame.closes_by_escape && event.key === Qt.Key_Escape) {
            event.accepted = true;
            frame.escaped();
        }
    }

    Rectangle {
        objectName: "scrim"
        anchors.fill: parent
        color: "#B8000000"
        Accessible.ignored: true
    }
    Item {
        objectName: "outside_area"
        anchors.fill: parent
        // An exclusive grab on press, so nothing beneath the dialog sees it.
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: if (frame.closes_outside) frame.outside_clicked()
        }
        WheelHandler {
            onWheel: event => event.accepted = true
        }
    }
    BoxShadow {
        objectName: "card_shadow"
        x: card.x
        y: card.y
        width: card.width
        height: card.height
        color: "#B3000000"
        radius: 24
        offset_y: 30
        blur: 60
    }
    Rectangle {
        id: card
        objectName: "card"
        x: (frame.width - frame.card_width) / 2
        y: (frame.height - frame.card_height) / 2
        width: frame.card_width
        height: frame.card_height
        color: Theme.panel
        radius: 24
        border.width: 1
        border.color: Theme.panel_border
        Accessible.ignored: true

        Item {
            objectName: "card_catcher"
            anchors.fill: parent
            enabled: frame.closes_outside
            visible: enabled
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
            }
        }
    }
}
