import QtQuick
import Korvante

// One round page button of the rail: the page's outline icon in a 48-px circle, filled with the accent
// while its page shows. Hover hands the tooltip state to the window (see NavigationRail). Tab reaches it;
// Space or Return opens its page and hands the keys to that page, Escape hands them back.
Item {
    id: button
    property int index
    property var entry: ({ icon: "", label: "", page: "" })
    readonly property bool is_current: MainWindow.current_page === entry.page
    readonly property bool hovered: hover.hovered
    signal hover_changed(bool entered)
    signal page_pressed
    property bool takes_tab: true
    signal keys_back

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
        activeFocusOnTab: button.takes_tab
        Keys.onPressed: event => {
            if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                event.accepted = true;
                MainWindow.invoke_show_page(button.entry.page);
                button.keys_back();
            } else if (event.key === Qt.Key_Escape) {
                event.accepted = true;
                button.keys_back();
            }
        }
        FocusMark {
            objectName: "focus_mark"
        }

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
