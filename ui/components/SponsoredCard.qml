import QtQuick
import Korvante

// The yellow "SPONSORED" badge and, when there is one, the advertiser's name 8 px after it. The hosts draw
// the ad's picture and headline themselves and give the card its place and width.
Item {
    id: card
    property string text
    property real text_scale: 1
    property color text_color: Theme.text_secondary
    readonly property bool has_text: text !== ""
    readonly property real badge_width: pill.width
    readonly property real preferred_width: pill.width + (has_text ? 8 + caption_loader.natural_width : 0)

    implicitWidth: preferred_width
    implicitHeight: Math.max(18, has_text ? caption_loader.natural_height : 0)
    height: implicitHeight
    Accessible.ignored: true

    Rectangle {
        id: pill
        objectName: "pill"
        width: badge.implicitWidth + 12
        height: 18
        y: (card.height - 18) / 2
        radius: 5
        color: Theme.highlight
        Accessible.ignored: true
        Text {
            id: badge
            objectName: "badge"
            x: (pill.width - implicitWidth) / 2
            y: (18 - implicitHeight) / 2
            text: "SPONSORED"
            color: "#0E1120"
            font.weight: 800
            font.pointSize: TextSize.points(10 * card.text_scale)
            font.letterSpacing: 0.7
            lineHeight: 1.0
            Accessible.role: Accessible.StaticText
            Accessible.name: "SPONSORED"
        }
    }
    Loader {
        id: caption_loader
        objectName: "caption_loader"
        readonly property real natural_width: item ? item.implicitWidth : 0
        readonly property real natural_height: item ? item.implicitHeight : 0
        active: card.has_text
        visible: active
        x: pill.width + 8
        width: card.width > 0 ? Math.max(0, card.width - x) : natural_width
        height: card.height
        sourceComponent: Text {
            objectName: "caption"
            width: caption_loader.width
            height: caption_loader.height
            text: card.text
            textFormat: Text.PlainText
            color: card.text_color
            font.weight: 600
            font.pointSize: TextSize.points(12 * card.text_scale)
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
