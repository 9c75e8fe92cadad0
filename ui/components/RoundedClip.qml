import QtQuick

// Clips its children to a rounded rectangle of its own size. With the software renderer (no shader
// effects) it falls back to a plain rectangular clip. A user that knows where its children draw sets
// `needed` to !holds(their boxes): when nothing would be cut, no clip and no offscreen layer are set
// up, which draws the same picture and lets the scene graph batch the children with their neighbours.
Item {
    id: clipper
    property real radius: 0
    property bool needed: true
    readonly property bool shaded: needed && radius > 0 && GraphicsInfo.api !== GraphicsInfo.Software

    // Whether every box (in this item's coordinates) lies inside the rounded rectangle; empty boxes
    // draw nothing and always fit.
    function holds(boxes) {
        const w = width, h = height;
        const r = Math.max(0, Math.min(radius, w / 2, h / 2));
        for (const box of boxes) {
            if (box.width <= 0 || box.height <= 0)
                continue;
            if (box.x < 0 || box.y < 0 || box.x + box.width > w || box.y + box.height > h)
                return false;
            // The box's corner deepest in a rounded corner's square must lie within its quarter circle.
            const dx = Math.max(r - box.x, box.x + box.width - (w - r), 0);
            const dy = Math.max(r - box.y, box.y + box.height - (h - r), 0);
            if (dx * dx + dy * dy > r * r)
                return false;
        }
        return true;
    }

    clip: needed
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
