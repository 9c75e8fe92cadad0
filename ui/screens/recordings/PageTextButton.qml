import QtQuick
import QtQuick.Layouts
import Korvante

// The page's ghost pill: a translucent PillButton with a 14-px label (and, for the recordings folder, a
// 17-px icon before it), always exactly its preferred width in a row layout.
PillButton {
    activeFocusOnTab: true
    property string label

    text: label
    caption: label
    caption_size: 14
    height: 38
    Layout.preferredWidth: implicitWidth
    Layout.minimumWidth: implicitWidth
    Layout.maximumWidth: implicitWidth
    Layout.preferredHeight: height
    Layout.alignment: Qt.AlignVCenter
}
