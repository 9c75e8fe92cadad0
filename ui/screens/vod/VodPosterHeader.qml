import QtQuick
import Korvante

// The selected title's header without a backdrop: the 124 x 186 poster, then the name and the facts
// (or the meta line), the header growing with the texts.
Item {
    id: header
    readonly property string second_line: MainWindow.vod_detail_facts !== "" ? MainWindow.vod_detail_facts
                                                                             : MainWindow.vod_detail_meta
    readonly property real text_width: Math.max(0, width - 142)

    height: Math.max(186, title.height + 8 + meta.height)
    implicitWidth: 142 + Math.max(title.implicitWidth, meta.implicitWidth)
    Accessible.ignored: true

    VodPosterFrame {
        objectName: "header_poster"
        x: 0
        y: 0
        width: 124
        height: 186
        radius: 12
    }
    Text {
        id: title
        objectName: "header_title"
        x: 142
        y: 0
        width: header.text_width
        text: MainWindow.vod_detail_title
        color: Theme.text
        font.pointSize: TextSize.points(24 * Theme.scale)
        font.weight: 700
        font.letterSpacing: -0.5
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Text {
        id: meta
        objectName: "header_meta"
        x: 142
        y: title.height + 8
        width: header.text_width
        text: header.second_line
        color: Theme.text_muted
        font.pointSize: TextSize.points(13 * Theme.scale)
        font.weight: 500
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
