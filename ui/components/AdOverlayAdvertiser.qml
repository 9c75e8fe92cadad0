import QtQuick
import Korvante

// The advertiser's name in the video ad's top-left pill; present while the name is not empty.
Loader {
    id: part
    property string advertiser
    property real text_scale: 1.0

    active: advertiser !== ""
    visible: active
    sourceComponent: Text {
        height: 38
        text: part.advertiser
        font.pointSize: TextSize.points(13 * part.text_scale)
        font.weight: 600
        color: Theme.text
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
