import QtQuick
import Korvante

// The picture box of a sponsored placement: a dark box that shows the ad's picture, cut to the box,
// once the picture is loaded.
Rectangle {
    id: box
    property adSlot ad
    property real border_radius: 0

    color: "#1C1C20"
    radius: border_radius
    Accessible.ignored: true

    Item {
        objectName: "clip_area"
        width: box.width
        height: box.height
        clip: true
        Loader {
            objectName: "picture"
            active: box.ad.has_image
            visible: active
            sourceComponent: ImageItem {
                width: box.width
                height: box.height
                image: box.ad.image
                fit: ImageItem.Cover
                Accessible.role: Accessible.Graphic
            }
        }
    }
}
