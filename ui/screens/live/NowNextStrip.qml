import QtQuick
import Korvante

// What is on air and what comes next: a 6-px progress track of the programme on air with a faint segment
// for what follows, and under them "Now · time range" with the time left beside "Next · start" with the
// next title. The left parts take 62 % of the width past the 4-px gap while something follows, else all.
Item {
    id: strip
    readonly property real strip_width: width
    readonly property bool has_next: first_row.count > 0
    readonly property real now_column_width: has_next ? (strip_width - 4) * 0.62 : strip_width
    readonly property real next_column_width: strip_width - now_column_width - 4
    readonly property real fill_width: now_column_width * MainWindow.now_programme_progress
    readonly property real now_height: now_line.implicitHeight + 3 + left_line.implicitHeight
    readonly property real next_height: has_next ? next_line.implicitHeight + 3 + next_title.implicitHeight : 0
    readonly property real text_row_height: Math.max(now_height, next_height)
    property nowNextRow next_row

    implicitHeight: 6 + 10 + text_row_height
    Accessible.ignored: true

    // Keeps the first upcoming row as the model reports it.
    Repeater {
        id: first_row
        model: MainWindow.now_next_rows
        delegate: Item {
            required property int index
            required property var row
            Binding {
                when: index === 0
                target: strip
                property: "next_row"
                value: row
            }
        }
    }

    Rectangle {
        objectName: "progress_track"
        width: strip.now_column_width
        height: 6
        radius: 3
        color: "#24FFFFFF"
        Rectangle {
            objectName: "progress_fill"
            width: strip.fill_width
            height: 6
            radius: 3
            color: Theme.text
            Behavior on width {
                enabled: Theme.animations
                NumberAnimation {
                    duration: 600
                    easing.type: Easing.BezierSpline
                    easing.bezierCurve: [0.2, 0.8, 0.2, 1, 1, 1]
                }
            }
        }
    }
    Loader {
        objectName: "upcoming_segment"
        active: strip.has_next
        visible: active
        x: strip.now_column_width + 4
        width: strip.next_column_width
        height: 6
        sourceComponent: Rectangle {
            radius: 3
            color: Theme.button_fill
        }
    }

    Item {
        objectName: "now_column"
        y: 16
        width: strip.now_column_width
        height: strip.text_row_height
        Text {
            id: now_line
            objectName: "now_line"
            width: parent.width
            text: "Now · " + MainWindow.now_programme_time
            textFormat: Text.PlainText
            color: Theme.text
            font.pointSize: TextSize.points(12 * Theme.scale)
            font.weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Text {
            id: left_line
            objectName: "time_left_line"
            y: now_line.implicitHeight + 3
            width: parent.width
            text: MainWindow.now_programme_remaining
            textFormat: Text.PlainText
            color: Theme.text_muted
            font.pointSize: TextSize.points(12 * Theme.scale)
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
    Item {
        objectName: "next_programme_line"
        visible: strip.has_next
        x: strip.now_column_width + 4
        y: 16
        width: strip.next_column_width
        height: strip.text_row_height
        Text {
            id: next_line
            objectName: "next_line"
            width: parent.width
            text: "Next · " + (strip.has_next ? strip.next_row.start_time : "")
            textFormat: Text.PlainText
            color: Theme.text_secondary
            font.pointSize: TextSize.points(12 * Theme.scale)
            font.weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !strip.has_next
        }
        Text {
            id: next_title
            objectName: "next_title_line"
            y: next_line.implicitHeight + 3
            width: parent.width
            text: strip.has_next ? strip.next_row.title : ""
            textFormat: Text.PlainText
            color: Theme.text_muted
            font.pointSize: TextSize.points(12 * Theme.scale)
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
            Accessible.ignored: !strip.has_next
        }
    }
}
