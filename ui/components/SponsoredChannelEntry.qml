import QtQuick
import Korvante

// The sponsored entry among the live channels: picture, bold headline over the "SPONSORED" row, and
// the external-link mark. It shows AdSlots.channel_ad; a click raises `clicked`.
Item {
    id: sponsored
    property real media_width: 82
    property real text_scale: 1.0
    signal clicked

    readonly property var ad: AdSlots.channel_ad
    readonly property real card_width: width - 12
    readonly property bool hovered: hover.hovered
    readonly property real box_width: Math.max(media_width, 64)
    readonly property real box_height: box_width * 9 / 16
    readonly property string accessible_text: "Sponsored: " + ad.headline + ". Opens " + ad.link_label + " in the browser"

    readonly property var cells: BoxLayout.solve([
        { min: box_width, max: box_width, preferred: box_width },
        { min: 0, preferred: Math.max(headline.implicitWidth, badge_row.preferred_width) },
        { min: 17, max: 17, preferred: 17 }
    ], card_width, 14, 12, 16, 0)
    readonly property real block_height: headline.implicitHeight + 6 + badge_row.implicitHeight
    readonly property real block_y: (68 - block_height) / 2

    x: 0
    height: 72
    Accessible.role: Accessible.Button
    Accessible.name: accessible_text

    Rectangle {
        objectName: "card"
        x: 6
        y: 2
        width: sponsored.card_width
        height: 68
        radius: 14
        color: sponsored.hovered ? Theme.row_fill : "#00FFFFFF"
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 300
                easing.type: Easing.Linear
            }
        }

        Item {
            objectName: "touch_area"
            width: sponsored.card_width
            height: 68
            TapHandler {
                onTapped: sponsored.clicked()
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
        SponsoredImage {
            objectName: "picture_box"
            x: sponsored.cells[0]
            y: (68 - sponsored.box_height) / 2
            width: sponsored.box_width
            height: sponsored.box_height
            ad: sponsored.ad
            border_radius: 10
        }
        Item {
            objectName: "text_column"
            x: sponsored.cells[2]
            y: 0
            width: sponsored.cells[3]
            height: 68
            Text {
                id: headline
                objectName: "headline"
                x: 0
                y: sponsored.block_y
                width: parent.width
                height: implicitHeight
                text: sponsored.ad.headline
                textFormat: Text.PlainText
                color: Theme.text
                font.pointSize: TextSize.points(15 * sponsored.text_scale)
                font.weight: 700
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SponsoredCard {
                id: badge_row
                objectName: "badge_row"
                x: 0
                y: sponsored.block_y + headline.implicitHeight + 6
                width: parent.width
                text: sponsored.ad.advertiser
                text_scale: sponsored.text_scale
                text_color: Theme.text_muted
            }
        }
        ExternalLinkIcon {
            objectName: "link_icon"
            x: sponsored.cells[4]
            y: 25.5
            width: 17
            height: 17
            color: sponsored.hovered ? Theme.text : Theme.text_muted
        }
    }
}
