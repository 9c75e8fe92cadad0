import QtQuick
import Korvante

// The round profile badge: the profile's colour with its initial centred.
Rectangle {
    id: avatar
    property profileInfo profile
    property real size: 40

    width: size
    height: size
    radius: size * 0.5
    color: profile.colour
    Accessible.ignored: true

    Text {
        objectName: "letter"
        text: avatar.profile.initial
        textFormat: Text.PlainText
        width: implicitWidth
        height: implicitHeight
        x: (avatar.size - width) / 2
        y: (avatar.size - height) / 2
        font.pointSize: TextSize.points(avatar.size * 0.42)
        font.weight: 800
        color: avatar.profile.text_colour
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
