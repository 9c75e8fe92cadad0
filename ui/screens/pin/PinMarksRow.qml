import QtQuick
import Korvante

// How many digits are typed, as marks: never fewer than four nor than `least` (the length a second entry
// waits for), the first `length` filled. The digits themselves never reach the UI, and a screen reader
// finds nothing here.
Item {
    id: marks
    property int length: 0
    property int least: 4
    readonly property int count: Math.max(4, least, length)

    width: 340
    height: 20
    Accessible.ignored: true

    Row {
        objectName: "pin_marks_group"
        x: (marks.width - width) / 2
        y: 0
        height: 20
        spacing: 14

        Repeater {
            model: marks.count
            delegate: Rectangle {
                required property int index
                readonly property bool filled: index < marks.length
                objectName: "pin_mark"
                y: 3
                width: 14
                height: 14
                radius: 7
                border.width: 2
                color: filled ? Theme.text : "#00000000"
                border.color: filled ? Theme.text : Theme.strong_border
                Accessible.ignored: true
                Behavior on color {
                    enabled: Theme.animations
                    ColorAnimation {
                        duration: 150
                        easing.type: Easing.Linear
                    }
                }
                Behavior on border.color {
                    enabled: Theme.animations
                    ColorAnimation {
                        duration: 150
                        easing.type: Easing.Linear
                    }
                }
            }
        }
    }
}
