import QtQuick
import Korvante

// "More like this": three 120 x 170 posters a row with their names under them; a poster rises 4 px
// under the pointer and a click opens its title.
Grid {
    id: strip
    columns: 3
    columnSpacing: 12
    rowSpacing: 6
    Accessible.ignored: true

    Repeater {
        model: MainWindow.vod_similar_rows
        delegate: Item {
            id: tile
            required property int index
            required property var row
            readonly property bool hovered: hover.hovered
            property real lift: hovered ? 0 : 4
            Behavior on lift {
                NumberAnimation {
                    duration: 220
                    easing.type: Easing.Linear
                }
            }
            objectName: "similar_tile_" + index
            width: 120
            height: 208
            Accessible.ignored: true
            // Tab reaches it; Return or Space opens its title as a click does.
            activeFocusOnTab: true
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    event.accepted = true;
                    MainWindow.invoke_similar_title_clicked(tile.index);
                }
            }

            Rectangle {
                objectName: "similar_frame"
                y: tile.lift
                width: 120
                height: 170
                radius: 10
                color: "#1C1C20"
                Accessible.ignored: true
                FocusMark {
                    visible: tile.activeFocus
                }
                RoundedClip {
                    width: 120
                    height: 170
                    radius: 10
                    Loader {
                        objectName: "similar_initials"
                        active: !tile.row.has_poster
                        visible: active
                        anchors.fill: parent
                        sourceComponent: Item {
                            Text {
                                x: (120 - width) / 2
                                y: (170 - height) / 2
                                width: implicitWidth
                                height: implicitHeight
                                text: tile.row.initials
                                color: Theme.text_faint
                                font.pointSize: TextSize.points(24 * Theme.scale)
                                font.weight: 800
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                    }
                    Loader {
                        objectName: "similar_poster"
                        active: tile.row.has_poster
                        visible: active
                        anchors.fill: parent
                        sourceComponent: ImageItem {
                            image: tile.row.poster_image
                            fit: ImageItem.Cover
                            Accessible.role: Accessible.Graphic
                        }
                    }
                }
                Item {
                    objectName: "similar_touch"
                    anchors.fill: parent
                    TapHandler {
                        onTapped: MainWindow.invoke_similar_title_clicked(tile.index)
                    }
                    HoverHandler {
                        id: hover
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
            Text {
                objectName: "similar_title"
                y: 180
                width: 120
                text: tile.row.title
                color: Theme.text_secondary
                font.pointSize: TextSize.points(12 * Theme.scale)
                font.weight: 600
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
