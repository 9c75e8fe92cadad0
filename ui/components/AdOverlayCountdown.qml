import QtQuick
import Korvante

// The seconds left before the video ad may be skipped, as "12 s"; absent at 0 or below.
Loader {
    id: part
    property int countdown: 0
    property real text_scale: 1.0

    active: countdown > 0
    visible: active
    sourceComponent: Text {
        height: 38
        text: part.countdown + " s"
        font.pointSize: TextSize.points(13 * part.text_scale)
        font.weight: 600
        color: Theme.text_muted
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
