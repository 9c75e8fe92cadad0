import QtQuick
import Korvante

// The sponsored card over a paused film: picture, "SPONSORED" strip, headline, site and the link mark.
// A click opens the ad's link; the card is as wide as its lines need, at most 420.
Item {
    id: banner
    readonly property var ad: AdSlots.pause_ad
    readonly property real column_preferred: Math.max(strip.preferred_width, headline.implicitWidth, site.implicitWidth)
    readonly property real column_height: strip.implicitHeight + 4 + headline.implicitHeight + 4 + site.implicitHeight
    readonly property real card_width: Math.min(159 + column_preferred, 420)
    readonly property real card_height: Math.max(column_height, 54) + 16

    width: card_width
    height: card_height
    Accessible.ignored: true

    BoxShadow {
        width: banner.width
        height: banner.height
        radius: 14
        color: "#B3000000"
        offset_y: 14
        blur: 36
    }
    Rectangle {
        id: card
        objectName: "pause_ad_card"
        width: banner.width
        height: banner.height
        radius: 14
        color: hover.hovered ? "#F51C1C20" : "#EB151518"
        border.width: 1
        border.color: Theme.strong_border
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: "Sponsored: " + banner.ad.headline + ". Opens " + banner.ad.link_label + " in the browser"

        Item {
            objectName: "touch_area"
            anchors.fill: parent
            TapHandler {
                onTapped: AdSlots.invoke_open_ad_link("pause")
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
            }
        }
        SponsoredImage {
            objectName: "pause_ad_image"
            x: 8
            y: (banner.height - 54) / 2
            width: 96
            height: 54
            border_radius: 8
            ad: banner.ad
        }
        Item {
            objectName: "pause_ad_text"
            x: 116
            y: 8
            width: banner.width - 159
            height: banner.height - 16
            Column {
                y: (parent.height - banner.column_height) / 2
                width: parent.width
                spacing: 4
                SponsoredCard {
                    id: strip
                    width: parent.width
                    text: banner.ad.advertiser
                    text_scale: Theme.scale
                }
                Text {
                    id: headline
                    objectName: "pause_ad_headline"
                    width: parent.width
                    text: banner.ad.headline
                    textFormat: Text.PlainText
                    color: Theme.text
                    font.pointSize: TextSize.points(14 * Theme.scale)
                    font.weight: 700
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: site
                    objectName: "pause_ad_site"
                    width: parent.width
                    text: banner.ad.link_label
                    textFormat: Text.PlainText
                    color: Theme.text_muted
                    font.pointSize: TextSize.points(12 * Theme.scale)
                    font.weight: 600
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        ExternalLinkIcon {
            x: banner.width - 14 - 17
            y: (banner.height - 17) / 2
            color: hover.hovered ? Theme.text : Theme.text_muted
        }
    }
}
