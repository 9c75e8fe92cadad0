import QtQuick

// The red dot in front of the playing channel's name; steady on the current row, pulsing elsewhere.
PulseDot {
    property bool row_current: false
    width: 6
    height: 6
    pulse: !row_current
}
