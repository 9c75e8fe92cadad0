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

    // The control with the keys inside the view and its place among the view's controls: when it goes (a
    // row's button taken away by its own press, the row made anew), the keys go to the control now in that
    // place rather than to what holds the view.
    property Item held: null
    property int held_place: -1

    // The view's controls in Tab order.
    function controls() {
        const out = [];
        for (let at = view.contentItem.nextItemInFocusChain(true); at && inside(at) && out.indexOf(at) < 0
                 && out.length < 1000; at = at.nextItemInFocusChain(true))
            out.push(at);
        return out;
    }

    // The keys fell back to what holds the view (the page's loader, the window's root): their control went.
    function fell_back(item) {
        if (!item)
            return true;
        for (let at = view; at; at = at.parent) {
            if (at === item)
                return true;
        }
        return false;
    }

    function keep_keys() {
        const now = Window.activeFocusItem;
        if (!fell_back(now)) {
            if (!inside(now))
                held_place = -1;
            return;
        }
        // A page switched off under a dialog keeps no keys: the dialog takes them.
        if (held || held_place < 0 || !view.enabled)
            return;
        const place = held_place;
        held_place = -1;
        const list = controls();
        if (list.length > 0)
            list[Math.min(place, list.length - 1)].forceActiveFocus(Qt.TabFocusReason);
    }

    Accessible.ignored: true
    onFocusedChanged: {
        if (!view)
            return;
        if (focused && inside(focused)) {
            held = focused;
            held_place = controls().indexOf(focused);
            bring_into_view(focused);
        } else if (!held || fell_back(focused)) {
            // Checked once the change has settled: the keys handed back to the window pass the root on the way.
            Qt.callLater(follower.keep_keys);
        } else {
            held = null;
            held_place = -1;
        }
    }
}
