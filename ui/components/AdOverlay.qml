import QtQuick
import Korvante

// The full-screen ad over the video: the ad's picture on black, the badge with "Ad", the advertiser and the
// seconds left, the keys that skip it or leave, and the bar with the headline, the link and the call to
// action ("Visit" when the ad has none) and "Skip" buttons. It shows what AdSlots holds and raises AdSlots'
// callbacks; it takes every pointer press and every key while it is up.
FocusScope {
    id: overlay
    property color accent: Theme.text
    property color accent_text: Theme.background
    property real text_scale: 1.0
    readonly property var ad: AdSlots.video_ad
    readonly property int seconds_left: AdSlots.video_ad_seconds

    signal visit
    signal skip
    signal leave

    implicitWidth: picture.natural_width
    implicitHeight: picture.natural_width > 0 ? picture.natural_height * width / picture.natural_width : 0
    onVisit: AdSlots.invoke_open_ad_link("full")
    onSkip: AdSlots.invoke_skip_video_ad()
    onLeave: AdSlots.invoke_leave_video_ad()
    Accessible.ignored: true

    // Run once the overlay is created.
    function start() {
        keys.forceActiveFocus();
    }

    Rectangle {
        objectName: "backdrop"
        anchors.fill: parent
        color: "#000000"
        Accessible.ignored: true
    }
    MouseArea {
        objectName: "pointer_area"
        anchors.fill: parent
        acceptedButtons: Qt.AllButtons
        Accessible.ignored: true
    }
    Item {
        id: keys
        objectName: "key_handler"
        anchors.fill: parent
        focus: true
        Accessible.ignored: true
        Keys.onPressed: event => {
            event.accepted = true;
            const key = KeyText.normalise(event.key, event.text, event.modifiers);
            if (key === "\u001b")
                overlay.leave();
            else if (key === "\u0008" || key === "\n" || key === " " || key === "\uF703")
                overlay.skip();
        }
    }
    ImageItem {
        id: picture
        objectName: "picture"
        anchors.fill: parent
        image: overlay.ad.image
        fit: ImageItem.Contain
        Accessible.role: Accessible.Graphic
        Accessible.name: overlay.ad.headline !== "" ? "Ad: " + overlay.ad.headline
                         : overlay.ad.advertiser !== "" ? "Ad: " + overlay.ad.advertiser : "Ad"
    }
    Rectangle {
        objectName: "key_hint"
        x: overlay.width - 28 - width
        y: 28
        width: hint_text.implicitWidth + 28
        height: 38
        radius: 12
        color: "#CC0B0B0D"
        Accessible.ignored: true
        Text {
            id: hint_text
            objectName: "key_hint_text"
            anchors.centerIn: parent
            text: "Return or Space skips · Esc leaves"
            color: Theme.text_secondary
            font.pointSize: TextSize.points(13 * overlay.text_scale)
            font.weight: 600
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    Rectangle {
        id: badge
        objectName: "badge"
        x: 28
        y: 28
        height: 38
        width: 10 + pill.width + (advertiser.active ? 10 + advertiser.natural : 0)
               + (countdown.active ? 10 + countdown.natural : 0) + 14
        radius: 12
        color: "#CC0B0B0D"
        Accessible.ignored: true
        Rectangle {
            id: pill
            objectName: "ad_pill"
            x: 10
            y: 9
            height: 20
            width: ad_word.implicitWidth + 14
            radius: 5
            color: Theme.highlight
            Accessible.ignored: true
            Text {
                id: ad_word
                objectName: "ad_word"
                anchors.centerIn: parent
                text: "Ad"
                color: "#0E1120"
                font.weight: 800
                font.pointSize: TextSize.points(12 * overlay.text_scale)
                Accessible.role: Accessible.StaticText
                Accessible.name: "Ad"
            }
        }
        AdOverlayAdvertiser {
            id: advertiser
            objectName: "advertiser"
            readonly property real natural: item ? item.implicitWidth : 0
            x: pill.x + pill.width + 10
            advertiser: overlay.ad.advertiser
            text_scale: overlay.text_scale
        }
        AdOverlayCountdown {
            id: countdown
            objectName: "countdown"
            readonly property real natural: item ? item.implicitWidth : 0
            x: (advertiser.active ? advertiser.x + advertiser.natural : pill.x + pill.width) + 10
            countdown: overlay.seconds_left
            text_scale: overlay.text_scale
        }
    }

    Rectangle {
        id: bar
        objectName: "bottom_bar"
        x: 28
        y: overlay.height - 100
        width: overlay.width - 56
        height: 72
        radius: 18
        color: "#D90B0B0D"
        Accessible.ignored: true

        Item {
            id: column
            objectName: "text_column"
            x: 20
            width: Math.max(ellipsis.implicitWidth, visit_pill.x - 10 - 20)
            height: 72
            clip: true
            readonly property real group_height: headline.implicitHeight
                                                 + (link_text.active ? 3 + link_text.height : 0)
            Accessible.ignored: true
            Text {
                id: ellipsis
                visible: false
                text: "…"
                font.weight: 700
                font.pointSize: TextSize.points(16 * overlay.text_scale)
                Accessible.ignored: true
            }
            Text {
                id: headline
                objectName: "headline"
                y: (72 - column.group_height) / 2
                width: column.width
                text: overlay.ad.headline
                textFormat: Text.PlainText
                color: Theme.text
                font.weight: 700
                font.pointSize: TextSize.points(16 * overlay.text_scale)
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            AdOverlayLinkText {
                id: link_text
                objectName: "link_text"
                y: headline.y + headline.implicitHeight + 3
                width: column.width
                link_text: overlay.ad.link_label
                text_scale: overlay.text_scale
            }
        }
        AdOverlayVisitPill {
            id: visit_pill
            objectName: "visit_button"
            x: skip_pill.x - 10 - width
            y: 14
            label: overlay.ad.action !== "" ? overlay.ad.action : "Visit"
            light_colour: overlay.accent
            dark_colour: overlay.accent_text
            text_scale: overlay.text_scale
            onClicked: overlay.visit()
        }
        AdOverlaySkipPill {
            id: skip_pill
            objectName: "skip_button"
            x: bar.width - 14 - width
            y: 14
            text_scale: overlay.text_scale
            onClicked: overlay.skip()
        }
    }
}
