import QtQuick
import Korvante

// The "SPONSORED" badge with a caption beside it. Its full look belongs to the ads screens; this is
// the form the sponsored channel entry embeds.
Item {
    id: card
    property string text
    property real text_scale: 1
    property color text_color: "#B4B4BA"
    readonly property real preferred_width: pill.width + 8 + caption.implicitWidth

    implicitHeight: Math.max(pill.height, caption.implicitHeight)
    height: implicitHeight
    Accessible.ignored: true

    Rectangle {
        id: pill
        objectName: "pill"
        width: badge.implicitWidth + 12
        height: badge.implicitHeight + 4
        y: (card.height - height) / 2
        radius: 5
        color: "#1FFFFFFF"
        Text {
            id: badge
            objectName: "badge"
            anchors.centerIn: parent
            text: "SPONSORED"
            color: "#F2F2F0"
            font.weight: 800
            font.pointSize: TextSize.points(10 * card.text_scale)
            font.letterSpacing: 0.7
            Accessible.role: Accessible.StaticText
            Accessible.name: "SPONSORED"
        }
    }
    Text {
        id: caption
        objectName: "caption"
        x: pill.width + 8
        width: Math.max(0, card.width - x)
        y: (card.height - height) / 2
        text: card.text
        textFormat: Text.PlainText
        color: card.text_color
        font.weight: 500
        font.pointSize: TextSize.points(12 * card.text_scale)
        elide: Text.ElideRight
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
