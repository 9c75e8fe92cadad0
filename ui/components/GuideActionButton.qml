import QtQuick
import Korvante

// The TV guide's pill: the shared pill button at 44 px (38 for the time buttons) with a 14-px caption,
// bold on the accent look, as wide as its content.
PillButton {
    property bool primary: false

    accent: primary
    // Tab reaches it, and Space or Return press it.
    activeFocusOnTab: true
    caption: text
    caption_size: 14
    caption_weight: primary ? 700 : 600
    height: 44
    width: implicitWidth
}
