import QtQuick

// A circular radial glow filling the box: `color` at the centre, clear at 70.7 % of the distance to
// the farthest corner.
Canvas {
    id: spot
    property color color: "#30FFFFFF"
    Accessible.ignored: true
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        const r = Math.sqrt(width * width + height * height) / 2;
        if (r <= 0)
            return;
        const g = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, r);
        g.addColorStop(0, spot.color);
        g.addColorStop(0.707, Qt.rgba(spot.color.r, spot.color.g, spot.color.b, 0));
        ctx.fillStyle = g;
        ctx.fillRect(0, 0, width, height);
    }
    onColorChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
}
