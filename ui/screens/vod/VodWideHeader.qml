import QtQuick
import Korvante

// The selected title's header over its backdrop: a 290-px card with the picture under a scrim, and at
// its foot the 80 x 120 poster beside the name and the facts (or the meta line).
Rectangle {
    id: header
    readonly property string second_line: MainWindow.vod_detail_facts !== "" ? MainWindow.vod_detail_facts
                                                                             : MainWindow.vod_detail_meta
    readonly property real text_width: Math.max(0, width - 32 - 94)

    height: 290
    radius: 18
    color: "#1C1C20"
    Accessible.ignored: true

    RoundedClip {
        objectName: "backdrop_area"
        width: header.width
        height: 290
        radius: 18
        ImageItem {
            objectName: "backdrop_picture"
            width: header.width
            height: 290
            image: MainWindow.vod_detail_record.backdrop
            fit: ImageItem.Cover
            Accessible.role: Accessible.Graphic
        }
        Rectangle {
            objectName: "backdrop_scrim"
            width: header.width
            height: 290
            gradient: Gradient {
                GradientStop { position: 0.0; color: "#000B0B0D" }
                GradientStop { position: 0.38; color: "#400B0B0D" }
                GradientStop { position: 1.0; color: "#F50B0B0D" }
            }
            Accessible.ignored: true
        }
        VodPosterFrame {
            objectName: "header_poster"
            x: 16
            y: 154
            width: 80
            height: 120
            radius: 10
            shadow_offset: 10
            shadow_blur: 24
            shadow_spread: 0
            shadow_color: "#B3000000"
        }
        // The texts sit on the foot of the 120-px column, the title above the meta line.
        Text {
            id: title
            objectName: "header_title"
            x: 16 + 94
            y: 154 + 120 - meta.height - 6 - height
            width: header.text_width
            height: Math.min(title_measure.implicitHeight, 62)
            text: MainWindow.vod_detail_title
            color: Theme.text
            font.pointSize: TextSize.points(24 * Theme.scale)
            font.weight: 700
            font.letterSpacing: -0.5
            wrapMode: Text.WordWrap
            elide: Text.ElideRight
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        // The title's full wrapped height, which the 62-px limit cuts.
        Text {
            id: title_measure
            visible: false
            width: header.text_width
            text: title.text
            font: title.font
            wrapMode: Text.WordWrap
            Accessible.ignored: true
        }
        Text {
            id: meta
            objectName: "header_meta"
            x: 16 + 94
            y: 154 + 120 - height
            width: header.text_width
            text: header.second_line
            color: Theme.text_secondary
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 500
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
