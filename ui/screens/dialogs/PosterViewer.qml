import QtQuick
import Korvante

// The poster as large as the window allows on black, the title above it, the download control and the
// status line under it. Escape, the close button and a click on the backdrop close it (`closed`).
Rectangle {
    id: viewer
    property real area_width: parent ? parent.width : 0
    property real area_height: parent ? parent.height : 0
    signal closed

    readonly property bool download_available: !MainWindow.poster_saving && !MainWindow.poster_saved
    readonly property string download_label: MainWindow.poster_saving ? "Saving\u2026"
                                           : (MainWindow.poster_saved ? "Saved" : "Download poster")
    readonly property string download_icon: MainWindow.poster_saved ? "M5 12.5l5 5 9-10" : "M12 4v11M7 10l5 5 5-5M5 20h14"
    // The card keeps the poster's aspect inside (W − 96) × (H − 234); an image without a height is 2:3.
    readonly property real aspect: poster.natural_height > 0 ? poster.natural_width / poster.natural_height : 2 / 3
    readonly property real card_height: {
        const by_width = (area_width - 96) / aspect;
        return isFinite(by_width) ? Math.min(area_height - 234, by_width) : area_height - 234;
    }
    readonly property real card_width: card_height * aspect

    function download_requested() {
        if (!MainWindow.poster_saving)
            MainWindow.invoke_save_poster_clicked();
    }

    width: area_width
    height: area_height
    color: "#000000"
    Accessible.ignored: true
    Component.onCompleted: keyScope.forceActiveFocus()

    Item {
        objectName: "poster_backdrop_area"
        anchors.fill: parent
        TapHandler {
            gesturePolicy: TapHandler.WithinBounds
            onTapped: viewer.closed()
        }
    }

    FocusScope {
        id: keyScope
        objectName: "poster_key_scope"
        anchors.fill: parent
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Escape || event.text === "\u001b") {
                event.accepted = true;
                viewer.closed();
            } else {
                event.accepted = false;
            }
        }

        Text {
            objectName: "poster_title"
            x: 32
            y: 30
            width: viewer.area_width - 140
            height: implicitHeight
            text: MainWindow.vod_detail_title
            textFormat: Text.PlainText
            color: Theme.text_secondary
            font.pointSize: TextSize.points(17 * Theme.scale)
            font.weight: 600
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "poster_close"
            x: viewer.area_width - 64
            y: 22
            width: 40
            height: 40
            radius: 20
            color: closeHover.hovered ? "#E6050506" : "#99050506"
            Behavior on color {
                enabled: Theme.animations
                ColorAnimation {
                    duration: 180
                    easing.type: Easing.Linear
                }
            }
            Accessible.role: Accessible.Button
            Accessible.name: "Close"
            StrokeIcon {
                x: 11
                y: 11
                width: 18
                height: 18
                path: "M6 6l12 12M18 6L6 18"
                tint: Theme.text
            }
            Item {
                anchors.fill: parent
                TapHandler {
                    gesturePolicy: TapHandler.WithinBounds
                    onTapped: viewer.closed()
                }
                HoverHandler {
                    id: closeHover
                    cursorShape: Qt.PointingHandCursor
                }
            }
        }
        BoxShadow {
            objectName: "poster_card_shadow"
            x: card.x
            y: card.y
            width: card.width
            height: card.height
            color: "#CC000000"
            radius: 12
            offset_y: 24
            blur: 60
        }
        Rectangle {
            id: card
            objectName: "poster_card"
            x: (viewer.area_width - viewer.card_width) / 2
            y: 84 + ((viewer.area_height - 234) - viewer.card_height) / 2
            width: viewer.card_width
            height: viewer.card_height
            color: "#1C1C20"
            radius: 12
            Accessible.ignored: true
            // Clicks on the poster stay here.
            Item {
                anchors.fill: parent
                TapHandler {
                    gesturePolicy: TapHandler.WithinBounds
                }
            }
            RoundedClip {
                anchors.fill: parent
                radius: 12
                ImageItem {
                    id: poster
                    objectName: "poster_image"
                    anchors.fill: parent
                    image: MainWindow.poster_image
                    fit: ImageItem.Contain
                    Accessible.role: Accessible.Graphic
                    Accessible.name: ""
                }
            }
        }
        Item {
            objectName: "poster_band"
            x: 0
            y: viewer.area_height - 120
            width: viewer.area_width
            height: 90
            // Clicks on the control stay here instead of reaching the backdrop.
            Item {
                x: control.x
                width: control.width
                height: 48
                TapHandler {
                    gesturePolicy: TapHandler.WithinBounds
                }
            }
            PillButton {
                id: control
                objectName: "poster_download"
                x: Math.max(0, viewer.area_width - width) / 2
                y: 0
                width: implicitWidth
                height: 48
                accent: viewer.download_available
                text: viewer.download_label
                caption: viewer.download_label
                caption_weight: viewer.download_available ? 700 : 600
                icon_path: viewer.download_icon
                onClicked: viewer.download_requested()
            }
            Text {
                objectName: "poster_status"
                x: 0
                y: 60
                width: viewer.area_width
                height: implicitHeight
                text: MainWindow.poster_status_text
                textFormat: Text.PlainText
                color: Theme.text_muted
                font.pointSize: TextSize.points(13 * Theme.scale)
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        // Without the keys (after tab navigation), the first press only takes them back.
        Item {
            objectName: "poster_focus_catcher"
            anchors.fill: parent
            enabled: !keyScope.activeFocus
            TapHandler {
                gesturePolicy: TapHandler.WithinBounds
                onTapped: keyScope.forceActiveFocus()
            }
        }
    }
}
