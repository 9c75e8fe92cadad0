import QtQuick
import Korvante

// One part of the logo mark: a path in logo coordinates (view box x 20, y 2, 68 × 90) mapped onto the
// logo box (0, 0)–(width, height); the stroke (weight in logo units) may reach half its width outside.
Item {
    id: glyph
    property string path
    property color stroke: "transparent"
    property color fill: "transparent"
    property real weight: 0
    property real scale_factor: 0
    readonly property real stroke_px: stroke.a > 0 ? weight * scale_factor : 0

    Accessible.ignored: true

    PathItem {
        id: shape
        objectName: "shape"
        x: -glyph.stroke_px / 2
        y: -glyph.stroke_px / 2
        width: glyph.width + glyph.stroke_px
        height: glyph.height + glyph.stroke_px
        path: glyph.path
        view_box: Qt.rect(20, 2, 68, 90)
        stroke: glyph.stroke
        fill: glyph.fill
        stroke_width: glyph.stroke_px
        inset: glyph.stroke_px / 2
    }
}
