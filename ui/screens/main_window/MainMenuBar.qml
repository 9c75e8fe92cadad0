import QtQuick
import QtQuick.Controls.Basic
import Korvante

// The window's menu row: the product menu and the View, Playback and Channel menus, 22 entries in all.
// Every entry only raises its window callback. Ctrl+1 to Ctrl+5 are the View entries' shortcuts; Ctrl+F
// belongs to the key handler, which refuses it while a panel, an ad or a film has the keys.
// `menu_role` is what a native menu would make of the entry: 1 about, 2 settings, 3 quit, else 0.
MenuBar {
    id: bar
    height: 40
    implicitHeight: 40
    Accessible.role: Accessible.MenuBar
    Accessible.name: "Menu"
    // The keys go back to the window's key handler.
    signal keys_back

    // When a menu closes (Escape, or an entry chosen), Qt gives the keys to the menu row's item, so the
    // page's keys did nothing until a row was clicked. They go back to the window, unless another menu of
    // the row is open or what the entry opened (a dialog, the search field) took them.
    function menu_open() {
        for (let i = 0; i < bar.count; ++i) {
            const menu = bar.menuAt(i);
            if (menu && menu.visible)
                return true;
        }
        return false;
    }

    function menu_closed(item) {
        if (bar.menu_open())
            return;
        bar.opened_by_keys = false;
        // A title still lit is one the row did not let go of (the menu closed under the resting pointer,
        // by Escape or an entry chosen by keys): the row still thinks its menu open, and the next click on
        // the title would only "close" it. Its own toggle settles that; a title being pressed is a click
        // that closes the menu itself and must not open it again. The row unlights the title once the
        // pointer leaves it.
        const clicked = bar.pressed_title === item || bar.title_pressed();
        bar.pressed_title = null;
        if (item.highlighted && !clicked)
            item.triggered();
        bar.settle();
    }

    // With no menu open the keys go back to the page.
    function settle() {
        if (bar.menu_open())
            return;
        let held = bar.Window.activeFocusItem;
        while (held && held !== bar)
            held = held.parent;
        if (held === bar || !bar.Window.activeFocusItem || bar.Window.activeFocusItem === bar.Window.contentItem)
            bar.keys_back();
    }

    // Set while a menu was opened by its Alt key and the pointer has not pressed a title since: the title of
    // the open menu then wears the focus mark (the arrows move it from menu to menu).
    property bool opened_by_keys: false

    // The title last pressed while its menu was open: that press closes the menu, its release toggles it.
    property var pressed_title: null

    function title_pressed() {
        for (let i = 0; i < bar.count; ++i) {
            const title = bar.itemAt(i);
            if (title && title.pressed)
                return true;
        }
        return false;
    }

    component Entry: Action {
        property int menu_role: 0
        property string command
        // Set on entries that raise a callback of their own instead of `menu_command`.
        property var run: null
        // The shortcut shown beside the title.
        property string key_text: shortcut ? String(shortcut) : ""
        onTriggered: run ? run() : MainWindow.invoke_menu_command(command)
    }

    // The window's dark look for the drop-down menus.
    component DarkMenu: Menu {
        id: menu
        background: Rectangle {
            implicitWidth: 280
            color: "#1C1C20"
            radius: 10
            border.width: 1
            border.color: Theme.button_hover_fill
        }
        delegate: MenuItem {
            id: menu_item
            height: 34
            contentItem: Item {
                Text {
                    x: 4
                    height: parent.height
                    text: menu_item.text
                    color: Theme.text
                    font.pointSize: TextSize.points(13)
                    verticalAlignment: Text.AlignVCenter
                }
                Text {
                    anchors.right: parent.right
                    height: parent.height
                    text: menu_item.action ? menu_item.action.key_text : ""
                    color: Theme.text_muted
                    font.pointSize: TextSize.points(12)
                    verticalAlignment: Text.AlignVCenter
                }
            }
            background: Rectangle {
                color: menu_item.highlighted ? Theme.button_hover_fill : "transparent"
                radius: 6
            }
        }
    }
    component DarkSeparator: MenuSeparator {
        contentItem: Rectangle {
            implicitHeight: 1
            color: Theme.button_hover_fill
        }
    }

    background: Rectangle {
        color: Theme.background
        Rectangle {
            y: parent.height - 1
            width: parent.width
            height: 1
            color: Theme.panel_border
        }
    }
    delegate: MenuBarItem {
        id: top_item
        height: 40
        Connections {
            target: top_item.menu
            function onOpened() { bar.pressed_title = null }
            // After the press or key that closed it has been delivered.
            function onClosed() { Qt.callLater(bar.menu_closed, top_item) }
        }
        onPressedChanged: if (pressed) {
            bar.pressed_title = top_item;
            bar.opened_by_keys = false;
        }
        // A click on the title of an open menu closes it and leaves the keys on the title.
        onActiveFocusChanged: if (activeFocus) Qt.callLater(bar.settle)
        contentItem: Text {
            text: top_item.text
            color: top_item.highlighted ? Theme.text : Theme.text_secondary
            font.pointSize: TextSize.points(13)
            font.weight: 500
            verticalAlignment: Text.AlignVCenter
        }
        background: Rectangle {
            color: top_item.highlighted ? Theme.button_hover_fill : "transparent"
            radius: 6
        }
        // The keys sit in the open menu, never on the title itself (the row hands them back at once), so
        // the mark follows the menu opened by keys. Inside the title: the row starts at the window's top.
        FocusMark {
            objectName: "title_focus_mark"
            anchors.margins: 1
            target_radius: 2
            visible: bar.opened_by_keys && !!top_item.menu && top_item.menu.visible
        }
    }

    // Alt with a title's first letter opens its menu, as a click on the title does.
    component TitleKey: Shortcut {
        property int index
        readonly property var title: bar.count > index ? bar.itemAt(index) : null
        enabled: bar.visible && bar.enabled && !!title
        onActivated: {
            if (!title.menu.visible) {
                bar.opened_by_keys = true;
                title.triggered();
            }
        }
    }
    TitleKey { index: 0; sequence: "Alt+K" }
    TitleKey { index: 1; sequence: "Alt+V" }
    TitleKey { index: 2; sequence: "Alt+P" }
    TitleKey { index: 3; sequence: "Alt+C" }

    DarkMenu {
        objectName: "menu_product"
        title: "KORVANTE"
        Entry { text: "About KORVANTE"; command: "about"; menu_role: 1 }
        Entry { text: "Settings…"; command: "settings"; menu_role: 2 }
        Entry { text: "Quit KORVANTE"; command: "quit"; menu_role: 3 }
    }
    DarkMenu {
        objectName: "menu_view"
        title: "View"
        Entry { text: "Live TV"; command: "live"; shortcut: "Ctrl+1" }
        Entry { text: "TV guide"; command: "guide"; shortcut: "Ctrl+2" }
        Entry { text: "Films"; command: "films"; shortcut: "Ctrl+3" }
        Entry { text: "Series"; command: "series"; shortcut: "Ctrl+4" }
        Entry { text: "Search"; command: "search"; key_text: "Ctrl+F" }
        Entry { text: "Recordings"; command: "recordings"; shortcut: "Ctrl+5" }
    }
    DarkMenu {
        objectName: "menu_playback"
        title: "Playback"
        Entry { text: "Full screen"; run: () => MainWindow.invoke_toggle_fullscreen() }
        Entry { text: "Pause or play live TV"; run: () => MainWindow.invoke_pause_clicked() }
        Entry { text: "Back to live"; run: () => MainWindow.invoke_resume_playback() }
        Entry { text: "Previous channel"; run: () => MainWindow.invoke_previous_channel() }
        DarkSeparator {}
        Entry { text: "Sound, subtitles and picture…"; run: () => MainWindow.invoke_open_sound_and_picture() }
        Entry { text: "Mute or unmute"; run: () => MainWindow.invoke_toggle_mute() }
    }
    DarkMenu {
        objectName: "menu_channel"
        title: "Channel"
        Entry { text: "Add to or remove from favourites"; command: "favourite" }
        Entry { text: "Record now or stop"; command: "record" }
        Entry { text: "Custom recording…"; command: "custom" }
        Entry { text: "Lock or unlock"; command: "lock" }
        Entry { text: "Hide this channel"; command: "hide" }
        Entry { text: "Match to a guide channel…"; command: "match" }
        DarkSeparator {}
        Entry { text: "Multiview"; run: () => MainWindow.invoke_show_multiview() }
    }
}
