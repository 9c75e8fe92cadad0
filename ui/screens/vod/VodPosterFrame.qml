import QtQuick
import Korvante

// The selected title's poster in a header: a dark rounded frame with its shadow, the poster once it
// has arrived (the title's initials until then or without one), "Save poster…" on a right click, and, over a poster that is there, the "View poster"
// button that darkens it and shows the expand badge under the pointer.
Item {
    id: frame
    property real radius: 12
    property real shadow_offset: 18
    property real shadow_blur: 34
    property real shadow_spread: -10
    property color shadow_color: "#CC000000"
    readonly property bool ready: MainWindow.vod_detail_has_poster
    readonly property alias menu: menu_area.menu

    Accessible.ignored: true

    BoxShadow {
        objectName: "poster_shadow"
        width: frame.width
        height: frame.height
        radius: frame.radius
        offset_y: frame.shadow_offset
        blur: frame.shadow_blur
        spread: frame.shadow_spread
        color: frame.shadow_color
    }
    Rectangle {
        objectName: "poster_box"
        width: frame.width
        height: frame.height
        radius: frame.radius
        color: "#1C1C20"
        Accessible.ignored: true
        RoundedClip {
            width: frame.width
            height: frame.height
            radius: frame.radius
            // No poster: the title's initials, as its card in the grid shows them.
            Loader {
                objectName: "poster_initials"
                active: !frame.ready && MainWindow.vod_detail_initials !== ""
                visible: active
                sourceComponent: Item {
                    width: frame.width
                    height: frame.height
                    Text {
                        anchors.centerIn: parent
                        text: MainWindow.vod_detail_initials
                        textFormat: Text.PlainText
                        font.pointSize: TextSize.points(34 * Theme.scale * Math.max(0.5, frame.width / 150))
                        font.weight: 800
                        color: Theme.text_faint
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            Loader {
                objectName: "poster_picture"
                active: frame.ready
                visible: active
                sourceComponent: ImageItem {
                    width: frame.width
                    height: frame.height
                    image: MainWindow.vod_detail_poster
                    fit: ImageItem.Cover
                    Accessible.role: Accessible.Graphic
                }
            }
            ContextMenuArea {
                id: menu_area
                objectName: "poster_menu_area"
                width: frame.width
                height: frame.height
                entries: function () { return [{ title: "Save poster…", action: "save" }]; }
                onChosen: action => MainWindow.invoke_save_poster_clicked()
                Loader {
                    objectName: "view_poster"
                    active: frame.ready
                    visible: active
                    sourceComponent: Rectangle {
                        id: view
                        width: frame.width
                        height: frame.height
                        color: view_hover.hovered ? "#59000000" : "#00000000"
                        Behavior on color {
                            ColorAnimation {
                                duration: 150
                                easing.type: Easing.Linear
                            }
                        }
                        Accessible.role: Accessible.Button
                        Accessible.name: "View poster"
                        // Tab reaches the full-size view; Return or Space opens it.
                        activeFocusOnTab: true
                        Keys.onPressed: event => {
                            if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter
                                    || event.key === Qt.Key_Space) {
                                event.accepted = true;
                                MainWindow.invoke_poster_view_clicked();
                            }
                        }
                        // Inside the frame: the rounded clip would cut a ring drawn outside it.
                        FocusMark {
                            anchors.margins: 3
                            target_radius: frame.radius - 6
                        }
                        Rectangle {
                            objectName: "view_poster_badge"
                            x: frame.width - 32
                            y: frame.height - 32
                            width: 26
                            height: 26
                            radius: 13
                            color: "#B3000000"
                            opacity: view_hover.hovered ? 1 : 0
                            Behavior on opacity {
                                NumberAnimation {
                                    duration: 150
                                    easing.type: Easing.Linear
                                }
                            }
                            StrokeIcon {
                                x: 6
                                y: 6
                                width: 14
                                height: 14
                                path: "M14 4h6v6M20 4l-7 7M10 20H4v-6M4 20l7-7"
                                tint: Theme.text
                                filled: false
                                Accessible.ignored: true
                            }
                        }
                        Item {
                            objectName: "view_poster_touch"
                            anchors.fill: parent
                            TapHandler {
                                onTapped: MainWindow.invoke_poster_view_clicked()
                            }
                            HoverHandler {
                                id: view_hover
                                cursorShape: Qt.PointingHandCursor
                            }
                        }
                    }
                }
            }
        }
    }
}
