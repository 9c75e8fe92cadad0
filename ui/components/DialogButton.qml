import QtQuick
import Korvante

// The 44-px pill of the toasts and dialogs: primary (the accent fill, bold label) or secondary
// (translucent white, semi-bold label). "Record" carries the red dot before its label.
PillButton {
    id: button
    property bool primary: false
    property bool record_dot: false

    height: 44
    width: implicitWidth
    accent: primary
    caption: text
    caption_size: 14
    caption_weight: primary ? 700 : 600
    icon_path: record_dot ? "M12 6a6 6 0 1 0 0 12a6 6 0 1 0 0-12z" : ""
    icon_colour: Theme.live_red
    icon_filled: true
}
