import QtQuick
import Korvante

// One playlist of the settings list: name and kind over the counts and age (or the last update's error),
// then Options, Refresh and a two-step Remove. The row keeps only whether Remove is armed; the list
// above it turns the three signals into window callbacks with the row's index.
Rectangle {
    id: card
    property var row: ({ detail: "", error: "", kind_label: "", name: "" })
    property bool updating: false
    property bool confirming_remove: false
    readonly property string remove_label: confirming_remove ? "Confirm remove" : "Remove"
    readonly property bool has_error: (row.error || "") !== ""
    signal options_clicked
    signal refresh_clicked
    signal remove_confirmed

    height: 76
    radius: 14
    color: Theme.row_fill
    Accessible.ignored: true

    readonly property real text_width: Math.max(0, options_button.x - 10 - 18)

    Item {
        objectName: "text_column"
        x: 18
        width: card.text_width
        height: 76
        readonly property real content_height: name_text.height + 4 + status_text.height
        Accessible.ignored: true

        Text {
            id: name_text
            objectName: "name"
            y: (76 - parent.content_height) / 2
            width: Math.min(implicitWidth, Math.max(0, card.text_width - 10 - kind_text.implicitWidth))
            text: card.row.name || ""
            color: Theme.text
            font.pointSize: TextSize.points(16 * Theme.scale)
            font.weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: kind_text
            objectName: "kind_label"
            x: name_text.width + 10
            y: name_text.y + (name_text.height - height) / 2
            width: Math.max(0, card.text_width - x)
            text: card.row.kind_label || ""
            color: Theme.text_muted
            font.pointSize: TextSize.points(13 * Theme.scale)
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: status_text
            objectName: "status"
            y: name_text.y + name_text.height + 4
            width: card.text_width
            text: card.has_error ? card.row.error : (card.row.detail || "")
            color: card.has_error ? Theme.danger : Theme.text_muted
            font.pointSize: TextSize.points(13 * Theme.scale)
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    PlaylistRowButton {
        id: options_button
        objectName: "options_button"
        label: "Options"
        label_x: 20
        x: refresh_button.x - 10 - width
        onClicked: card.options_clicked()
    }
    PlaylistRowButton {
        id: refresh_button
        objectName: "refresh_button"
        label: "Refresh"
        label_x: 20
        x: remove_button.x - 10 - width
        onClicked: {
            if (!card.updating)
                card.refresh_clicked();
        }
    }
    PlaylistRowButton {
        id: remove_button
        objectName: "remove_button"
        label: card.remove_label
        label_x: 20
        x: card.width - 14 - width
        onClicked: {
            if (!card.confirming_remove) {
                card.confirming_remove = true;
                return;
            }
            card.confirming_remove = false;
            card.remove_confirmed();
        }
    }
}
