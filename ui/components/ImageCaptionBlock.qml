import QtQuick
import Korvante

// An 80-px card with a small grey caption over a title of up to two lines; it brightens and lifts by
// 2 px under the pointer.
Item {
    id: block
    property captionInfo info
    readonly property bool hovered: hover.hovered
    readonly property real lift: hovered ? -2 : 0

    height: 80
    Accessible.ignored: true

    Rectangle {
        id: card
        objectName: "card"
        y: block.lift
        width: block.width
        height: 80
        radius: 12
        color: block.hovered ? Theme.button_fill : Theme.row_fill
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
        Behavior on y {
            enabled: Theme.animations
            NumberAnimation {
                duration: 250
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motion.lift_curve
            }
        }

        HoverHandler {
            id: hover
        }
        Text {
            id: caption
            objectName: "caption"
            x: 14
            y: 12
            width: block.width - 28
            text: block.info.caption
            color: Theme.text_muted
            font.weight: 700
            font.pointSize: TextSize.points(12 * Theme.scale)
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "title"
            x: 14
            y: caption.y + caption.height + 6
            width: block.width - 28
            height: Math.min(implicitHeight, 38)
            text: block.info.title
            color: Theme.text
            font.weight: 600
            font.pointSize: TextSize.points(14 * Theme.scale)
            wrapMode: Text.WordWrap
            maximumLineCount: 2
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
