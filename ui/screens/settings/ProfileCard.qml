import QtQuick
import Korvante

// One profile of the Profiles section: its avatar, name and badges, "Edit", and for a profile that may go
// a Delete pill that turns into "Confirm delete" and acts only on the second click. The confirmation is
// the card's own and ends only with that click or with the card.
Rectangle {
    id: card
    property profileInfo profile
    property bool confirm_delete: false
    readonly property string badge_text: {
        const parts = [];
        if (profile.current)
            parts.push("Watching now");
        if (profile.kids)
            parts.push("Kids");
        if (profile.has_pin)
            parts.push("Own PIN");
        return parts.join(" · ");
    }
    signal edit_clicked
    signal delete_clicked

    height: 72
    radius: 14
    color: Theme.row_fill
    Accessible.ignored: true

    ProfileAvatar {
        objectName: "card_avatar"
        profile: card.profile
        size: 42
        x: 16
        y: 15
    }

    // The pills sit against the right padding (14), Delete last; the text column takes what is left.
    readonly property real delete_width: delete_pill.item ? delete_pill.item.width : 0
    readonly property real pills_x: width - 14 - (delete_pill.active ? delete_width + 14 : 0) - edit_pill.width

    Column {
        objectName: "card_texts"
        x: 72
        width: Math.max(0, card.pills_x - 14 - 72)
        y: (72 - height) / 2
        spacing: 3

        Text {
            objectName: "card_name"
            width: parent.width
            text: card.profile.name
            textFormat: Text.PlainText
            elide: Text.ElideRight
            maximumLineCount: 1
            font.pointSize: TextSize.points(16 * Theme.scale)
            font.weight: 700
            color: Theme.text
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            objectName: "card_badges"
            width: parent.width
            text: card.badge_text
            textFormat: Text.PlainText
            maximumLineCount: 1
            font.pointSize: TextSize.points(12 * Theme.scale)
            color: Theme.text_muted
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ProfileCardEditButton {
        id: edit_pill
        objectName: "card_edit"
        x: card.pills_x
        onClicked: card.edit_clicked()
    }
    ProfileCardDeleteButton {
        id: delete_pill
        objectName: "card_delete"
        profile: card.profile
        x: card.pills_x + edit_pill.width + 14
        text: card.confirm_delete ? "Confirm delete" : "Delete"
        onClicked: {
            if (!card.confirm_delete) {
                card.confirm_delete = true;
                return;
            }
            card.confirm_delete = false;
            card.delete_clicked();
        }
    }
}
