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

    implicitHeight: caption.implicitHeight + 10 + strip_height[2]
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
        height: choice.strip_height[2]
        Repeater {
            model: choice.options
            Item {
                id: cell
                required property int index
                required property var modelData
                x: choice.chip_cells.length > 2 * index ? choice.chip_cells[2 * index] : 0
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
