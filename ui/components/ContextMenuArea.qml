import QtQuick
import QtQuick.Controls
import Korvante

// The context-menu pattern: a right click (or open_menu) builds a fresh menu from `entries()`, which
// returns the entries present at this opening: {title: string or function, action: word} or
// {separator: true}. A function title is bound, so it follows the owner's data while the menu is open.
// Entries never act: choosing one raises `chosen` with its action word. The menu belongs to this area,
// so it goes away with its owner and a late choice does nothing.
// The menu has the window's keys while it is open. A choice gives them back to the window's key handler
// before it is raised: what it does may rebuild the list that holds this area, destroying the menu (and
// with it Qt's own return of the focus) under the choice, and a dialog it opens takes the keys itself.
Item {
    id: area
    property var entries: function () { return []; }
    property bool enabled_menu: true
    // The menu that is open now (null when none).
    property Menu menu: null
    signal chosen(string action)

    Accessible.ignored: true

    function open_menu(px, py) {
        if (area.menu)
            area.menu.close();
        const list = area.entries();
        if (!list || list.length === 0)
            return null;
        const m = menuComponent.createObject(area);
        // The entries are items and a Menu is none: they are made under this area, placed in the menu by
        // addItem and destroyed with it (onClosed), so nothing is created outside the scene.
        for (const e of list) {
            if (e.separator) {
                m.addItem(separatorComponent.createObject(area));
                continue;
            }
            const item = itemComponent.createObject(area, { action_word: e.action });
            if (typeof e.title === "function")
                item.text = Qt.binding(e.title);
            else
                item.text = e.title;
            m.addItem(item);
        }
        area.menu = m;
        m.popup(area, px, py);
        return m;
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: area.enabled_menu
        onTapped: (eventPoint, button) => area.open_menu(eventPoint.position.x, eventPoint.position.y)
    }

    Component {
        id: menuComponent
        Menu {
            // As wide as its widest entry asks, so that no title is cut short; titles that change while
            // the menu is open widen it too.
            width: {
                let widest = implicitWidth;
                for (let i = 0; i < count; ++i) {
                    const entry = itemAt(i);
                    if (entry)
                        widest = Math.max(widest, entry.implicitWidth, (entry.contentItem ? entry.contentItem.implicitWidth : 0)
                                          + entry.leftPadding + entry.rightPadding + leftPadding + rightPadding);
                }
                return widest;
            }
            onClosed: {
                if (area.menu === this)
                    area.menu = null;
                // Taken out first, so that no entry follows the menu's own teardown.
                while (count > 0) {
                    const entry = takeItem(0);
                    if (entry)
                        entry.destroy();
                }
                destroy();
            }
        }
    }
    Component {
        id: itemComponent
        MenuItem {
            property string action_word
            onTriggered: {
                MainWindow.focus_key_handler();
                area.chosen(action_word);
            }
        }
    }
    Component {
        id: separatorComponent
        MenuSeparator {}
    }
}
