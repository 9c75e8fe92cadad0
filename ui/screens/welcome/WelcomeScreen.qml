import QtQuick
import Korvante

// The 3.35-s welcome over the window at start: breathing halo, busy logo, the wordmark letter by letter,
// the bar and three lines, then a fade. Every value is a function of the time since creation (the
// `Welcome` timeline); `finished` comes once, when the timer fires.
Item {
    id: screen
    objectName: "welcome_screen"
    // Noted once the screen is complete: reading the clock inside a binding would refresh it there.
    property bool started: false
    property real start_time: 0
    readonly property real elapsed: started ? Math.floor(UiClock.ms) - start_time : 0
    readonly property var frame: Welcome.frame(elapsed)
    readonly property var letters: ["K", "O", "R", "V", "A", "N", "T", "E"]
    property bool timer_running: true
    property int model_revision: 0
    readonly property string channel_count: {
        model_revision;
        return Welcome.first_row_count(MainWindow.group_rows);
    }
    readonly property var lines: Welcome.lines(MainWindow.sign_in_needed, channel_count)
    // Fully opaque until the fade begins: what lies under it need not be drawn.
    readonly property bool covers_window: frame.screen_opacity >= 1
    signal finished

    opacity: frame.screen_opacity
    Accessible.ignored: true
    Component.onCompleted: {
        start_time = Math.floor(UiClock.now());
        started = true;
    }

    Connections {
        target: MainWindow.group_rows
        function onDataChanged() { screen.model_revision++; }
        function onModelReset() { screen.model_revision++; }
        function onRowsInserted() { screen.model_revision++; }
        function onRowsRemoved() { screen.model_revision++; }
    }
    Timer {
        objectName: "welcome_timer"
        interval: Welcome.duration_ms
        running: screen.timer_running
        repeat: true
        onTriggered: {
            screen.timer_running = false;
            screen.finished();
        }
    }

    Rectangle {
        objectName: "welcome_backdrop"
        anchors.fill: parent
        color: "#0B0F2B"

        // Presses anywhere stop here.
        MouseArea {
            anchors.fill: parent
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: wheel => wheel.accepted = true
        }
        RadialHalo {
            objectName: "welcome_halo"
            x: (screen.width - 980) / 2
            y: 0.44 * screen.height - 490
            width: 980
            height: 980
            opacity: screen.frame.halo_opacity
            scale: screen.frame.halo_scale
            stops: [[0, Qt.rgba(2 / 255, 1 / 255, 208 / 255, 0x9E / 255)],
                    [0.39, Qt.rgba(2 / 255, 1 / 255, 208 / 255, 0x2E / 255)],
                    [0.71, Qt.rgba(2 / 255, 1 / 255, 208 / 255, 0)]]
        }
        Item {
            id: column
            objectName: "welcome_column"
            x: (screen.width - 360) / 2
            y: screen.height / 2 - 250
            width: 360
            height: 470

            Item {
                objectName: "welcome_logo"
                x: 75
                y: screen.frame.logo_offset
                width: 210
                height: 278
                opacity: screen.frame.logo_opacity
                scale: screen.frame.logo_scale
                BusyLogo {
                    y: (278 - 210 * 90 / 68) / 2
                    size: 210
                    spot_color: "#30FFFFFF"
                }
            }
            Row {
                objectName: "welcome_wordmark"
                x: (360 - width) / 2
                y: 300
                height: 72
                spacing: -1
                Repeater {
                    model: screen.letters
                    WordmarkLetter {
                        required property int index
                        required property string modelData
                        letter_index: index
                        letter: modelData
                        elapsed: screen.elapsed
                    }
                }
            }
            Rectangle {
                objectName: "welcome_bar"
                x: 30
                y: 414
                width: 300
                height: 3
                radius: 2
                color: Theme.veil
                opacity: screen.frame.bar_opacity
                RoundedClip {
                    visible: width > 0
                    width: screen.frame.bar_fill
                    height: 3
                    radius: 2
                    Rectangle {
                        objectName: "welcome_bar_fill"
                        width: screen.frame.bar_fill
                        height: 3
                        radius: 2
                        color: Theme.highlight
                        Rectangle {
                            x: screen.frame.shimmer_x
                            width: 90
                            height: 3
                            gradient: Gradient {
                                orientation: Gradient.Horizontal
                                GradientStop { position: 0; color: "#00FFFFFF" }
                                GradientStop { position: 0.5; color: "#BFFFFFFF" }
                                GradientStop { position: 1; color: "#00FFFFFF" }
                            }
                        }
                    }
                }
            }
            Item {
                objectName: "welcome_lines"
                y: 432
                width: 360
                height: 22
                opacity: screen.frame.lines_opacity
                Repeater {
                    model: 3
                    Text {
                        required property int index
                        objectName: "welcome_line_" + index
                        x: (360 - implicitWidth) / 2
                        y: [screen.frame.line1_offset, screen.frame.line2_offset, screen.frame.line3_offset][index]
                        opacity: [screen.frame.line1_opacity, screen.frame.line2_opacity, screen.frame.line3_opacity][index]
                        text: screen.lines[index]
                        color: "#A9AED6"
                        font.pointSize: TextSize.points(14 * Theme.scale)
                        font.weight: 500
                        horizontalAlignment: Text.AlignHCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
        Text {
            objectName: "welcome_product_line"
            y: screen.height - 46
            width: screen.width
            text: "KORVANTE FOR WINDOWS AND LINUX"
            color: "#8E94C2"
            font.pointSize: TextSize.points(12 * Theme.scale)
            font.weight: 600
            font.letterSpacing: 1.7
            horizontalAlignment: Text.AlignHCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
