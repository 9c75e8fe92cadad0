import QtQuick
import Korvante

// Keeps the control with the keys in view: when the window's focus moves to an item inside `view`'s
// content, the view scrolls the least that shows it whole, its top first when it is taller than the view.
Item {
    id: follower
    property Flickable view
    readonly property Item focused: Window.activeFocusItem

    function bring_into_view(item) {
        if (!item || !view)
            return;
        const r = item.mapToItem(view.contentItem, 0, 0, item.width, item.height);
        let y = view.contentY;
        if (r.y + r.height + 12 > y + view.height)
            y = r.y + r.height + 12 - view.height;
        if (r.y - 12 < y)
            y = r.y - 12;
        view.contentY = Math.max(0, Math.min(y, view.contentHeight - view.height));
    }

    function inside(item) {
        for (let at = item; at; at = at.parent) {
            if (at === view.contentItem)
                return true;
        }
        return false;
    }

    Accessible.ignored: true
    onFocusedChanged: if (view && focused && inside(focused)) bring_into_view(focused)
}
