import QtQuick
import Korvante

// Carries the full-screen video ad over the whole content area; everything inside is the overlay's.
AdOverlay {
    objectName: "video_ad_overlay"
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    accent: Theme.accent
    accent_text: Theme.accent_text
    text_scale: Theme.scale
    Component.onCompleted: start()
}
