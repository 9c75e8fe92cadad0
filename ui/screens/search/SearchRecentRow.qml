import QtQuick
import Korvante

// One remembered query as a chip: a click runs it again, the cross forgets it.
Rectangle {
    id: chip
    property string query
    signal picked
    signal forget

    width: query_text.implicitWidth + 64
    height: 40
    radius: 20
    color: hover.hovered ? Theme.button_hover_fill : Theme.button_fill
    Behavior on color {
        enabled: Theme.animations
        ColorAnimation {
            duration: 180
            easing.type: Easing.Linear
        }
    }
    Accessible.ignored: true

    Item {
        objectName: "chip_touch_area"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.ReleaseWithinBounds
            onTapped: chip.picked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
    Text {
        id: query_text
        objectName: "chip_text"
        x: 16
        width: implicitWidth + 6
        height: 40
        text: chip.query
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 500
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Rectangle {
        objectName: "forget_button"
        x: chip.width - 8 - 28
        y: 6
        width: 28
        height: 28
        radius: 14
        color: cross_hover.hovered ? Theme.button_hover_fill : "transparent"
        Accessible.role: Accessible.Button
        Accessible.name: "Forget " + chip.query
        StrokeIcon {
            x: 7
            y: 7
            width: 14
            height: 14
            path: "M6 6l12 12M18 6L6 18"
        }
        Item {
            anchors.fill: parent
            TapHandler {
                gesturePolicy: TapHandler.ReleaseWithinBounds
                onTapped: chip.forget()
            }
            HoverHandler {
                id: cross_hover
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
}
