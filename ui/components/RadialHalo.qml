import QtQuick

// A circular radial glow centred in its box: `stops` are [position, colour] pairs along `radius`
// (half the box's width by default); past the last stop it is clear.
Canvas {
    id: halo
    property var stops: []
    property real radius: width / 2
    Accessible.ignored: true
    onPaint: {
        const ctx = getContext("2d");
        ctx.reset();
        if (halo.radius <= 0)
            return;
        const g = ctx.createRadialGradient(width / 2, height / 2, 0, width / 2, height / 2, halo.radius);
        for (const stop of halo.stops)
            g.addColorStop(stop[0], stop[1]);
        ctx.fillStyle = g;
        ctx.fillRect(0, 0, width, height);
    }
    onStopsChanged: requestPaint()
    onRadiusChanged: requestPaint()
    onWidthChanged: requestPaint()
    onHeightChanged: requestPaint()
}
