import QtQuick
import Korvante

// The square picture of a channel: its logo on a neutral tile once loaded, else its initials in white
// on the channel's placeholder colour.
Rectangle {
    id: tile
    property channelRow row

    width: 42
    height: 42
    y: 13
    radius: 10
    color: row.has_logo ? (row.playing ? "#E4E4E1" : "#1C1C20") : row.colour
    Accessible.ignored: true

    component ChannelInitials: Text {
        text: tile.row.initials
        textFormat: Text.PlainText
        width: implicitWidth
        height: implicitHeight
        x: (42 - width) / 2
        y: (42 - height) / 2
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 800
        color: "#FFFFFF"
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    component ChannelLogoImage: ImageItem {
        x: 4
        y: 4
        width: 34
        height: 34
        image: tile.row.logo
        fit: ImageItem.Contain
        Accessible.role: Accessible.Graphic
    }

    RoundedClip {
        objectName: "clip_area"
        width: 42
        height: 42
        radius: 10
        Loader {
            objectName: "initials"
            active: !tile.row.has_logo
            visible: active
            anchors.fill: parent
            sourceComponent: Item {
                ChannelInitials {}
            }
        }
        Loader {
            objectName: "logo_image"
            active: tile.row.has_logo
            visible: active
            anchors.fill: parent
            sourceComponent: Item {
                ChannelLogoImage {}
            }
        }
    }
}
