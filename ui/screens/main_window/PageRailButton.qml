import QtQuick
import Korvante

// One round page button of the rail: the page's outline icon in a 48-px circle, filled with the accent
// while its page shows. Hover hands the tooltip state to the window (see NavigationRail).
Item {
    id: button
    property int index
    property var entry: ({ icon: "", label: "", page: "" })
    readonly property bool is_current: MainWindow.current_page === entry.page
    readonly property bool hovered: hover.hovered
    signal hover_changed(bool entered)
    signal page_pressed

    width: 72
    height: 48
    Accessible.ignored: true

    Rectangle {
        id: circle
        objectName: "circle"
        x: 12
        width: 48
        height: 48
        radius: 24
        color: button.is_current ? Theme.accent : (button.hovered ? Theme.button_fill : "transparent")
        Behavior on color {
            enabled: Theme.animations
            ColorAnimation {
                duration: 250
                easing.type: Easing.Linear
            }
        }
        Accessible.role: Accessible.Button
        Accessible.name: button.entry.label

        Item {
            objectName: "touch_area"
            anchors.fill: parent
            TapHandler {
                onPressedChanged: if (pressed)
                    button.page_pressed()
                onTapped: MainWindow.invoke_show_page(button.entry.page)
            }
            HoverHandler {
                id: hover
                cursorShape: Qt.PointingHandCursor
                onHoveredChanged: button.hover_changed(hovered)
            }
        }
        StrokeIcon {
            objectName: "icon"
            x: 13.5
            y: 13.5
            width: 21
            height: 21
            path: button.entry.icon
            tint: button.is_current ? Theme.accent_text : (button.hovered ? Theme.text : Theme.text_muted)
        }
    }
}
