import QtQuick
import Korvante

// One channel's row of the TV guide: a 260-px channel cell, then the programme area with the channel's
// programmes, the empty note when there are none, and the current-time marker on top.
Item {
    id: line
    property guideRow row
    property bool dim_past: false
    property real now_position: -1
    signal channel_cell_clicked
    signal programme_clicked(int index)

    readonly property real area_width: Math.max(0, width - 260)

    implicitWidth: 260
    height: 58
    Accessible.ignored: true

    Item {
        objectName: "channel_cell"
        width: 260
        height: 58

        Item {
            objectName: "channel_touch_area"
            anchors.fill: parent
            TapHandler {
                onTapped: line.channel_cell_clicked()
            }
            HoverHandler {
                cursorShape: Qt.PointingHandCursor
            }
        }
        Text {
            objectName: "number"
            width: 30
            height: 58
            text: line.row.number
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            color: Theme.text_faint
            horizontalAlignment: Text.AlignRight
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Rectangle {
            objectName: "logo_box"
            x: 42
            y: 12
            width: 44
            height: 34
            radius: 8
            color: line.row.has_logo ? "#1C1C20" : line.row.colour
            // A logo inset 3 px stays inside the rounded corners: only initials, which may be wide, need
            // the rounded clip and its offscreen layer.
            RoundedClip {
                anchors.fill: parent
                radius: line.row.has_logo ? 0 : 8
                Loader {
                    objectName: "initials"
                    active: !line.row.has_logo
                    visible: active
                    anchors.fill: parent
                    sourceComponent: Item {
                        Text {
                            width: implicitWidth
                            height: implicitHeight
                            x: (44 - width) / 2
                            y: (34 - height) / 2
                            text: line.row.initials
                            font.pointSize: TextSize.points(12 * Theme.scale)
                            font.weight: 800
                            color: "#FFFFFF"
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Loader {
                    objectName: "logo"
                    active: line.row.has_logo
                    visible: active
                    x: 3
                    y: 3
                    width: 38
                    height: 28
                    sourceComponent: ImageItem {
                        image: line.row.logo
                        fit: ImageItem.Contain
                        Accessible.role: Accessible.Graphic
                    }
                }
            }
        }
        Text {
            objectName: "name"
            x: 98
            width: 150
            height: 58
            text: line.row.name
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 600
            color: Theme.text
            verticalAlignment: Text.AlignVCenter
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        objectName: "programme_area"
        x: 260
        width: line.area_width
        height: 58

        Loader {
            objectName: "no_programme"
            active: !line.row.has_programmes
            visible: active
            sourceComponent: GuideNoProgrammeCell {
                area_width: line.area_width
            }
        }
        GuideLineCells {
            id: cells
            source: line.row.programme_rows
        }
        Repeater {
            model: cells
            GuideProgrammeCell {
                required property var model
                objectName: "programme_cell"
                index: model.index
                row: model.row
                area_width: line.area_width
                now_position: line.now_position
                dim_past: line.dim_past
                instant: cells.replacing
                onProgramme_clicked: i => line.programme_clicked(i)
            }
        }
        Loader {
            objectName: "now_marker"
            active: line.now_position >= 0 && line.now_position <= 1
            visible: active
            sourceComponent: GuideLineNowMarker {
                position: line.now_position
                area_width: line.area_width
            }
        }
    }
}
