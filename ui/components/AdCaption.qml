import QtQuick
import Korvante

// The sponsored marks over a poster: the "AD" badge top left and a round link button bottom right
// that fades in while the poster is hovered.
Item {
    id: caption
    property bool show_link: false
    property real text_scale: 1
    Accessible.ignored: true

    AdBadge {
        objectName: "badge"
        x: 8
        y: 8
        text_scale: caption.text_scale
    }
    Item {
        objectName: "link_button"
        x: caption.width - 36
        y: caption.height - 36
        width: 28
        height: 28
        opacity: caption.show_link ? 1 : 0
        Behavior on opacity {
            enabled: Theme.animations
            NumberAnimation {
                duration: 150
                easing.type: Easing.Linear
            }
        }
        Rectangle {
            width: 28
            height: 28
            radius: 14
            color: "#B3000000"
            ExternalLinkIcon {
                x: 6
                y: 6
                width: 16
                height: 16
                color: Theme.text
            }
        }
    }
}
