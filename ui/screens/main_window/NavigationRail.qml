import QtQuick
import Korvante

// The rail, the live view's first column: a rounded card with the brand mark, one button per page and
// the profile button at the bottom. Hovering a page button publishes its label and height for the
// window's tooltip; a leave only clears the tooltip while it is still that button's.
Item {
    id: rail
    property int tooltip_index: -1
    property string tooltip_label
    property real tooltip_y
    // Off while a dialog or panel over the window holds the keys: Tab must not leave it for the rail.
    property bool takes_tab: true
    // A button that had the keys hands them back to the window.
    signal keys_back

    // The seven pages, in rail order.
    readonly property var page_entries: [
        { label: "Live TV", page: "live", icon: "M5 7h14a2.5 2.5 0 0 1 2.5 2.5v8a2.5 2.5 0 0 1-2.5 2.5H5a2.5 2.5 0 0 1-2.5-2.5v-8A2.5 2.5 0 0 1 5 7zM8 2.5l4 4.5 4-4.5" },
        { label: "TV guide", page: "guide", icon: "M5.5 4h13A2.5 2.5 0 0 1 21 6.5v11a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 17.5v-11A2.5 2.5 0 0 1 5.5 4zM3 9.5h18M9 9.5V20M9 14.5h12" },
        { label: "Films", page: "films", icon: "M5.5 3h13A2.5 2.5 0 0 1 21 5.5v13a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 18.5v-13A2.5 2.5 0 0 1 5.5 3zM7.5 3v18M16.5 3v18M3 12h18" },
        { label: "Series", page: "series", icon: "M5.5 8h13A2.5 2.5 0 0 1 21 10.5v8a2.5 2.5 0 0 1-2.5 2.5h-13A2.5 2.5 0 0 1 3 18.5v-8A2.5 2.5 0 0 1 5.5 8zM6 5h12M8.5 2h7" },
        { label: "Search", page: "search", icon: "M11 4a7 7 0 1 0 0 14a7 7 0 1 0 0-14zM16.5 16.5L21 21" },
        { label: "Recordings", page: "recordings", icon: "M12 3a9 9 0 1 0 0 18a9 9 0 1 0 0-18zM12 10.2a1.8 1.8 0 1 0 0 3.6a1.8 1.8 0 1 0 0-3.6z" },
        { label: "Settings", page: "settings", icon: "M4 7h2.4M11.6 7H20M4 17h8.4M17.6 17H20M9 4.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2zM15 14.4a2.6 2.6 0 1 0 0 5.2a2.6 2.6 0 1 0 0-5.2z" }
    ]

    // The button under the pointer. Its tooltip shows once the pointer has rested on it a moment, so that
    // passing over the rail or clicking a page covers nothing beside it; while a tooltip is up (or was a
    // moment ago) the next button's shows at once. A click puts it away until the pointer leaves.
    property int hover_index: -1
    property string hover_label
    property real hover_y
    property bool dismissed: false

    function page_hover(index, entered, label, window_y) {
        if (entered) {
            hover_index = index;
            hover_label = label;
            hover_y = window_y;
            dismissed = false;
            if (tooltip_index >= 0 || tip_grace.running)
                show_tip();
            else
                tip_delay.restart();
        } else {
            if (hover_index === index) {
                hover_index = -1;
                tip_delay.stop();
            }
            if (tooltip_index === index) {
                tooltip_index = -1;
                tip_grace.restart();
            }
        }
    }
    function show_tip() {
        if (hover_index < 0 || dismissed)
            return;
        tooltip_index = hover_index;
        tooltip_y = hover_y;
        tooltip_label = hover_label;
    }
    function page_pressed(index) {
        dismissed = true;
        tip_delay.stop();
        tip_grace.stop();
        if (tooltip_index === index)
            tooltip_index = -1;
    }

    Timer {
        id: tip_delay
        interval: 600
        onTriggered: rail.show_tip()
    }
    Timer {
        id: tip_grace
        interval: 400
    }

    width: 104
    Accessible.ignored: true

    Rectangle {
        id: card
        objectName: "rail_card"
        x: 16
        y: 16
        width: 72
        height: Math.max(0, rail.height - 32)
        color: Theme.panel
        border.width: 1
        border.color: Theme.panel_border
        radius: 26
        Accessible.ignored: true

        // Brand mark (its logo height + 12), the page buttons, a filler that takes the free height,
        // and the profile button; 18 / 14 padding, 8 apart.
        readonly property real logo_height: logo.height
        readonly property var cells: {
            const list = [{ min: logo_height + 12, max: logo_height + 12, preferred: logo_height + 12 }];
            for (let i = 0; i < rail.page_entries.length; ++i)
                list.push({ min: 48, max: 48, preferred: 48 });
            list.push({ min: 0, max: BoxLayout.no_maximum, preferred: 0 });
            list.push({ min: 48, max: 48, preferred: 48 });
            // A short window draws the buttons closer together (8 apart from a card of 538 up).
            return BoxLayout.solve(list, height, Math.max(2, Math.min(8, (height - 466) / 9)), 18, 14, 0);
        }

        Item {
            objectName: "brand_cell"
            y: card.cells[0]
            width: 72
            height: card.cells[1]
            BrandLogo {
                id: logo
                objectName: "brand_logo"
                x: 17
                size: 38
            }
        }
        Repeater {
            model: rail.page_entries
            delegate: PageRailButton {
                required property int index
                required property var modelData
                objectName: "page_button_" + modelData.page
                entry: modelData
                y: card.cells[2 + 2 * index]
                onHover_changed: entered => rail.page_hover(index, entered, modelData.label,
                                                            mapToItem(null, 0, 0).y)
                onPage_pressed: rail.page_pressed(index)
                takes_tab: rail.takes_tab
                onKeys_back: rail.keys_back()
            }
        }
        Item {
            objectName: "profile_cell"
            y: card.cells[card.cells.length - 2]
            width: 72
            height: 48
            Rectangle {
                objectName: "profile_button"
                x: 12
                width: 48
                height: 48
                radius: 24
                color: "transparent"
                border.width: 1
                border.color: profile_hover.hovered ? Theme.text : Theme.strong_border
                Behavior on border.color {
                    enabled: Theme.animations
                    ColorAnimation {
                        duration: 200
                        easing.type: Easing.Linear
                    }
                }
                Accessible.role: Accessible.Button
                Accessible.name: "Profile: " + MainWindow.active_profile_info.name
                activeFocusOnTab: rail.takes_tab
                Keys.onPressed: event => {
                    if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
                        event.accepted = true;
                        rail.keys_back();
                        MainWindow.invoke_open_profile_picker();
                    } else if (event.key === Qt.Key_Escape) {
                        event.accepted = true;
                        rail.keys_back();
                    }
                }
                FocusMark {
                    objectName: "profile_focus_mark"
                }
                ProfileAvatar {
                    objectName: "profile_avatar"
                    x: 4
                    y: 4
                    size: 40
                    profile: MainWindow.active_profile_info
                }
                Item {
                    objectName: "profile_touch"
                    anchors.fill: parent
                    TapHandler {
                        onTapped: MainWindow.invoke_open_profile_picker()
                    }
                    HoverHandler {
                        id: profile_hover
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }
        }
    }
}
