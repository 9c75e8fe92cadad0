import QtQuick
import QtQuick.Layouts
import Korvante

// One tile of "Who's watching?": the profile's badge in its circle, the name and the kids / PIN caption,
// or the "Add profile" variant with the plus mark. It only reports the click; the picker decides.
Item {
    id: tile
    property profileInfo profile
    property bool is_add: false
    readonly property bool hovered: hover.hovered
    // The pointer over it or the keys on it: the circle rises and the name brightens either way.
    readonly property bool lit: hovered || activeFocus
    readonly property string caption: {
        if (is_add)
            return "";
        if (profile.kids)
            return profile.has_pin ? "Kids · PIN" : "Kids";
        return profile.has_pin ? "PIN" : "";
    }
    signal clicked

    width: 156
    height: 206
    Layout.minimumWidth: 156
    Layout.maximumWidth: 156
    Layout.minimumHeight: 206
    Layout.maximumHeight: 206
    Accessible.role: Accessible.Button
    Accessible.name: is_add ? "Add profile" : profile.name
    Accessible.description: caption
    Accessible.focusable: true
    Accessible.focused: activeFocus
    Accessible.onPressAction: tile.clicked()

    Item {
        objectName: "tile_touch"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: tile.clicked()
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }

    ProfileTileCircle {
        objectName: "tile_circle"
        hovered: tile.lit
        add_tile: tile.is_add
        profile: tile.profile
    }

    Item {
        objectName: "tile_texts"
        x: 0
        y: 144
        width: 156
        height: 54
        Accessible.ignored: true

        ColumnLayout {
            anchors.fill: parent
            spacing: 4
            Text {
                objectName: "tile_name"
                Layout.preferredWidth: 156
                text: tile.is_add ? "Add profile" : tile.profile.name
                textFormat: Text.PlainText
                font.pointSize: TextSize.points(16 * Theme.scale)
                font.weight: 700
                color: tile.lit ? Theme.text : Theme.text_secondary
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                wrapMode: Text.NoWrap
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Text {
                objectName: "tile_caption"
                Layout.preferredWidth: 156
                text: tile.caption
                textFormat: Text.PlainText
                font.pointSize: TextSize.points(12 * Theme.scale)
                color: Theme.text_faint
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
