import QtQuick
import Korvante

// One programme in a guide line, placed by its fractions of the 3-hour window. Selected wins over hover
// and on-now; past programmes dim when asked, except the selected one.
Item {
    id: cell
    property guideProgrammeRow row
    property int index: 0
    property real area_width: 0
    property real now_position: -1
    property bool dim_past: false
    // Set while the cell is handed another programme: its colours change at once.
    property bool instant: false
    signal programme_clicked(int index)

    readonly property bool hovered: hover.hovered
    readonly property bool past: dim_past && !row.selected && now_position >= 0
                                 && row.left + row.span <= now_position
    readonly property bool shows_start_time: area_width * row.span > 150

    x: area_width * row.left + 3
    y: 5
    width: Math.max(0, area_width * row.span - 6)
    height: 48
    opacity: past ? 0.45 : 1
    Accessible.ignored: true

    QtObject {
        id: d
        // The horizontal layout: 12 px left padding, 6 px between the parts, 8 px right padding.
        readonly property real bell_x: 12
        readonly property real record_x: cell.row.reminder ? bell_x + 20 : bell_x
        readonly property real archive_x: cell.row.recording ? record_x + 20 : record_x
        readonly property real column_x: archive_x + (cell.row.archive ? 20 : 0)
        readonly property real column_width: Math.max(0, cell.width - 8 - column_x)
        readonly property real lines_height: title.implicitHeight
                                             + (start_loader.item ? 2 + start_loader.item.implicitHeight : 0)
    }

    Rectangle {
        objectName: "background"
        anchors.fill: parent
        radius: 10
        color: {
            if (cell.row.selected)
                return Theme.accent;
            if (cell.hovered)
                return Theme.button_hover_fill;
            return cell.row.on_now ? Theme.button_fill : Theme.row_fill;
        }
        Behavior on color {
            enabled: Theme.animations && !cell.instant
            ColorAnimation {
                duration: 200
                easing.type: Easing.Linear
            }
        }

        // Icons and text keep 12 px from the left edge, 8 px from the right and sit in the middle of the
        // height, inside the rounded shape: only lines tall enough to reach the top or bottom edge need the
        // rounded clip, whose offscreen layer per cell made the guide scroll at several times the live
        // list's frame time. Everything else is clipped to the plain box.
        RoundedClip {
            anchors.fill: parent
            radius: d.lines_height > 46 ? 10 : 0

            Item {
                objectName: "touch_area"
                anchors.fill: parent
                TapHandler {
                    onTapped: cell.programme_clicked(cell.index)
                }
                HoverHandler {
                    id: hover
                    cursorShape: Qt.PointingHandCursor
                }
            }
            Loader {
                objectName: "reminder_icon"
                active: cell.row.reminder
                visible: active
                x: d.bell_x
                y: 17
                sourceComponent: StrokeIcon {
                    width: 14
                    height: 14
                    tint: cell.row.selected ? Theme.background : Theme.highlight
                    path: IconPaths.bell
                }
            }
            // A scheduled recording's mark: the red dot of a recording, where a reminder has its bell.
            Loader {
                objectName: "recording_icon"
                active: cell.row.recording
                visible: active
                x: d.record_x + 2
                y: 19
                sourceComponent: Rectangle {
                    width: 10
                    height: 10
                    radius: 5
                    color: cell.row.selected ? Theme.background : Theme.danger
                }
            }
            Loader {
                objectName: "archive_icon"
                active: cell.row.archive
                visible: active
                x: d.archive_x
                y: 17
                sourceComponent: StrokeIcon {
                    width: 14
                    height: 14
                    tint: cell.row.selected ? Theme.disabled_text : Theme.text_muted
                    path: IconPaths.history
                }
            }
            Item {
                objectName: "text_column"
                x: d.column_x
                width: d.column_width
                height: 48
                Text {
                    id: title
                    objectName: "title"
                    y: (48 - d.lines_height) / 2
                    width: parent.width
                    height: implicitHeight
                    text: cell.row.title
                    font.pointSize: TextSize.points(13 * Theme.scale)
                    font.weight: cell.row.selected || cell.row.on_now ? 700 : 500
                    color: cell.row.selected ? Theme.accent_text : (cell.row.on_now ? Theme.text : Theme.text_secondary)
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Loader {
                    id: start_loader
                    objectName: "start_time"
                    active: cell.shows_start_time
                    visible: active
                    y: title.y + title.implicitHeight + 2
                    width: parent.width
                    sourceComponent: Text {
                        width: start_loader.width
                        height: implicitHeight
                        text: cell.row.start_time
                        font.pointSize: TextSize.points(11 * Theme.scale)
                        color: cell.row.selected ? Qt.rgba(Theme.accent_text.r, Theme.accent_text.g, Theme.accent_text.b,
                                                           Theme.accent_text.a * 0.6) : Theme.text_faint
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
