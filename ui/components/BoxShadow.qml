import QtQuick

// A drop shadow of a rounded rectangle the size of this item: offset, blur radius and spread as in
// the usual box-shadow. Drawn by a small shader; the software renderer draws nothing.
Item {
    id: shadow
    property color color: "transparent"
    property real radius: 0
    property real offset_x: 0
    property real offset_y: 0
    property real blur: 0
    property real spread: 0

    Accessible.ignored: true

    ShaderEffect {
        readonly property real margin: shadow.blur
        x: shadow.offset_x - shadow.spread - margin
        y: shadow.offset_y - shadow.spread - margin
        width: shadow.width + 2 * (shadow.spread + margin)
        height: shadow.height + 2 * (shadow.spread + margin)
        visible: shadow.color.a > 0 && GraphicsInfo.api !== GraphicsInfo.Software
        property color color: shadow.color
        property rect shape: Qt.rect(margin, margin, width - 2 * margin, height - 2 * margin)
        property size item_size: Qt.size(width, height)
        property real radius: Math.max(0, shadow.radius + shadow.spread)
        property real blur: shadow.blur
        vertexShader: "qrc:/qt/qml/Korvante/shaders/effect.vert.qsb"
        fragmentShader: "qrc:/qt/qml/Korvante/shaders/box_shadow.frag.qsb"
    }
}
