import QtQuick
import Korvante

// A settings row: a bold caption over one chip per option; a click reports the chip's index through
// `chosen` and the owner of the setting moves `selected`.
Item {
    id: choice
    property string title
    property var options: []
    property int selected: 0
    // Indices of options this system cannot offer: shown, dimmed, and taking no click.
    property var unavailable: []
    signal chosen(int index)

    // Each chip is pinned to its preferred width; the chips pack to the left, 8 px apart.
    readonly property var chip_cells: BoxLayout.solve(d.chip_constraints, width, 8, 0, 0, 2)
    readonly property var strip_height: BoxLayout.chip_row_height(d.chip_constraints)
    // Chips that would pass the row's end start another row, 8 px under the last.
    readonly property var wrapped: {
        const spots = [];
        let x = 0;
        let y = 0;
        let wraps = false;
        for (let i = 0; i < options.length; ++i) {
            const w = d.chip_widths[i] === undefined ? 0 : d.chip_widths[i];
            if (x > 0 && x + w > width) {
                x = 0;
                y += 46;
                wraps = true;
            }
            spots.push({ x: x, y: y });
            x += w + 8;
        }
        return { spots: spots, wraps: wraps, height: y + 38 };
    }
    readonly property real shown_strip_height: wrapped.wraps ? wrapped.height : strip_height[2]

    implicitHeight: caption.implicitHeight + 10 + shown_strip_height
    height: implicitHeight
    Accessible.ignored: true

    QtObject {
        id: d
        property var chip_widths: []
        readonly property var chip_constraints: {
            const out = [];
            for (let i = 0; i < choice.options.length; ++i) {
                const w = chip_widths[i];
                out.push(w === undefined ? null : { min: w, max: w, preferred: w, stretch: 1 });
            }
            return out;
        }
        function note_width(i, w) {
            const next = chip_widths.slice();
            next[i] = w;
            chip_widths = next;
        }
    }

    Text {
        id: caption
        objectName: "caption"
        width: choice.width
        height: implicitHeight
        text: choice.title
        font.pointSize: TextSize.points(15 * Theme.scale)
        font.weight: 600
        color: Theme.text
        wrapMode: Text.NoWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Item {
        objectName: "strip"
        y: caption.implicitHeight + 10
        width: choice.width
        height: choice.shown_strip_height
        Repeater {
            model: choice.options
            Item {
                id: cell
                required property int index
                required property var modelData
                x: choice.wrapped.wraps ? choice.wrapped.spots[index].x
                   : choice.chip_cells.length > 2 * index ? choice.chip_cells[2 * index] : 0
                y: choice.wrapped.wraps ? choice.wrapped.spots[index].y : 0
                width: chip.width
                height: 38
                ChoiceChip {
                    id: chip
                    index: cell.index
                    label: cell.modelData
                    selected: cell.index === choice.selected
                    enabled: choice.unavailable.indexOf(cell.index) < 0
                    // Qt 6.4 reports no disabled state for a QML item: the description says it.
                    Accessible.description: enabled ? "" : "Not available on this system"
                    onClicked: choice.chosen(cell.index)
                    onPreferred_widthChanged: d.note_width(cell.index, preferred_width)
                    Component.onCompleted: d.note_width(cell.index, preferred_width)
                }
            }
        }
    }
}
