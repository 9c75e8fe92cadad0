import QtQuick
import Korvante

// The shape of the toasts near the bottom of the content area, over the passing notice's place: a dark
// card with an amber icon, one line that takes what the window leaves, and two buttons at their own
// widths on the right. At the top they covered the page's title.
Item {
    id: area
    property real widest: 700
    property real card_height: 78
    // From the content area's bottom edge to the card's: clear of the passing notice (50 + 46 + 16).
    property real bottom_gap: 112
    readonly property real top_y: height - bottom_gap - card_height
    property string icon_path
    property string text
    property string primary_text
    property string secondary_text
    signal primary_clicked
    signal secondary_clicked

    readonly property real icon_y: (card_height - 22) / 2
    readonly property real text_width: Math.max(0, toast.width - 94 - primary.width - secondary.width)

    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    Accessible.ignored: true

    BoxShadow {
        id: toast
        objectName: "toast"
        x: (area.width - width) / 2
        y: area.top_y
        width: Math.min(area.width - 48, area.widest)
        height: area.card_height
        color: "#B3000000"
        radius: 20
        offset_y: 18
        blur: 40

        Rectangle {
            objectName: "toast_card"
            anchors.fill: parent
            color: Theme.panel
            radius: 20
            border.width: 1
            border.color: Theme.panel_border
            Accessible.ignored: true

            // Clicks on the toast stay on it: nothing beneath reacts to a button's click.
            Item {
                anchors.fill: parent
                TapHandler {
                    gesturePolicy: TapHandler.WithinBounds
                }
            }
            StrokeIcon {
                objectName: "toast_icon"
                x: 20
                y: area.icon_y
                path: area.icon_path
                tint: Theme.highlight
            }
            Text {
                objectName: "toast_text"
                x: 54
                y: 16
                width: area.text_width
                height: area.card_height - 32
                text: area.text
                textFormat: Text.PlainText
                color: Theme.text
                font.pointSize: TextSize.points(15 * Theme.scale)
                font.weight: 600
                elide: Text.ElideRight
                maximumLineCount: 1
                wrapMode: Text.NoWrap
                verticalAlignment: Text.AlignVCenter
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            DialogButton {
                id: primary
                objectName: "toast_primary"
                x: secondary.x - 12 - width
                y: 16
                primary: true
                text: area.primary_text
                onClicked: area.primary_clicked()
            }
            DialogButton {
                id: secondary
                objectName: "toast_secondary"
                x: toast.width - 16 - width
                y: 16
                text: area.secondary_text
                onClicked: area.secondary_clicked()
            }
        }
    }
}
