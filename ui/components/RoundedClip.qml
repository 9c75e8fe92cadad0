import QtQuick

// Clips its children to a rounded rectangle of its own size. With the software renderer (no shader
// effects) it falls back to a plain rectangular clip.
Item {
    id: clipper
    property real radius: 0
    readonly property bool shaded: radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software

    clip: true
    Accessible.ignored: true
    layer.enabled: shaded
    layer.smooth: true
    layer.effect: ShaderEffect {
        property color color: "transparent"
        property rect shape: Qt.rect(0, 0, clipper.width, clipper.height)
        property size item_size: Qt.size(clipper.width, clipper.height)
        property real radius: clipper.radius
        property real blur: 0
        vertexShader: "qrc:/qt/qml/Korvante/shaders/effect.vert.qsb"
        fragmentShader: "qrc:/qt/qml/Korvante/shaders/rounded_clip.frag.qsb"
    }
}
