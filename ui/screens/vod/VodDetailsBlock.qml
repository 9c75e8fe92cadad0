import QtQuick
import Korvante

// The sponsored card of the detail column: the ad's picture, the "SPONSORED" line, the headline and
// body, and the link mark; a click opens the ad's link.
Rectangle {
    id: card
    readonly property adSlot ad: AdSlots.details_ad
    readonly property bool hovered: hover.hovered
    // Without an advertiser's name the "SPONSORED" line is no wider than its badge, and so is the column:
    // the room left over stays at the right end, after the link icon.
    readonly property real column_width: sponsored.has_text ? Math.max(0, width - 177)
                                                            : Math.min(Math.max(0, width - 177), sponsored.badge_width)
    readonly property real column_height: sponsored.height + 5 + headline.height
                                          + (body.active ? 5 + body.height : 0)

    height: 20 + Math.max(63, column_height)
    radius: 14
    color: hovered ? Theme.button_fill : Theme.row_fill
    Behavior on color {
        ColorAnimation {
            duration: 200
            easing.type: Easing.Linear
        }
    }
    Accessible.role: Accessible.Button
    // Without a link label the sentence leaves the blank out rather than doubling it.
    Accessible.name: "Sponsored: " + ad.headline + ". Opens " + (ad.link_label !== "" ? ad.link_label + " " : "")
                     + "in the browser"
    // Tab reaches the card; Return or Space opens its link as a click does.
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true;
            AdSlots.invoke_open_ad_link("details");
        }
    }
    FocusMark {}

    Item {
        objectName: "details_ad_touch"
        anchors.fill: parent
        TapHandler {
            onTapped: AdSlots.invoke_open_ad_link("details")
        }
        HoverHandler {
            id: hover
            cursorShape: Qt.PointingHandCursor
        }
    }
    SponsoredImage {
        objectName: "details_ad_picture"
        x: 10
        y: (card.height - 63) / 2
        width: 112
        height: 63
        ad: card.ad
        border_radius: 8
    }
    Item {
        objectName: "details_ad_texts"
        x: 134
        y: 10 + Math.max(0, (card.height - 20 - card.column_height) / 2)
        width: card.column_width
        height: card.column_height
        Accessible.ignored: true
        SponsoredCard {
            id: sponsored
            objectName: "details_ad_sponsored"
            width: card.column_width
            text: card.ad.advertiser
            text_scale: Theme.scale
        }
        Text {
            id: headline
            objectName: "details_ad_headline"
            y: sponsored.height + 5
            width: card.column_width
            text: card.ad.headline
            color: Theme.text
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 700
            wrapMode: Text.WordWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            id: body
            objectName: "details_ad_body"
            active: card.ad.body !== ""
            visible: active
            y: headline.y + headline.height + 5
            // Sized by its text: a size given to the Loader would be forced back on the wrapped text, whose
            // height it follows (a binding loop).
            sourceComponent: Text {
                width: card.column_width
                text: card.ad.body
                color: Theme.text_muted
                font.pointSize: TextSize.points(12 * Theme.scale)
                wrapMode: Text.WordWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    ExternalLinkIcon {
        objectName: "details_ad_link"
        x: 134 + card.column_width + 12
        y: (card.height - 17) / 2
        color: card.hovered ? Theme.text : Theme.text_muted
    }
}
