import QtQuick
import Korvante

// The one add-playlist form of the sign-in screen and the settings' add panel: a tab per kind of the
// providers table, the optional name, the chosen kind's block (its own fields component) and a note on how
// the details are kept. It checks nothing: `submitted` carries the kind, the name and the four field texts exactly as typed. Each kind keeps its
// own block with its texts, made when the kind is first chosen; the name is shared. `said_kind` is the kind
// last submitted, which the window's sentence answers: shown with that kind only (`sentence_is_this_kinds`).
Item {
    id: form
    property string kind: "xtream"
    property string playlist_name
    property bool busy: false
    property string submit_label: "Add playlist"
    property string busy_label: "Adding…"
    property bool compact: true
    property bool show_name: true
    signal submitted(string kind, string name, string value1, string value2, string value3, string value4)
    signal cancelled
    // The M3U block's "A file on this computer", with the name typed so far.
    signal file_asked(string name)
    property string said_kind
    readonly property bool sentence_is_this_kinds: said_kind === "" || said_kind === kind

    // The kinds' rows of the providers table, in the tabs' order (see PlaylistKinds).
    property var kinds: MainWindow.playlist_kinds.rows
    readonly property real tabs_width: tab_row.implicitWidth
    readonly property Loader chosen_loader: d.block_of(kind)
    readonly property Item block: chosen_loader ? chosen_loader.item : null
    readonly property real name_bottom: name_loader.active ? name_loader.y + name_loader.height : tabs.height
    readonly property real block_bottom: block ? chosen_loader.y + chosen_loader.height : name_bottom

    onSubmitted: submitted_kind => form.said_kind = submitted_kind
    onKindChanged: d.note(kind)

    implicitWidth: tabs_width
    implicitHeight: note.y + note.height
    Accessible.ignored: true

    // The first field after the kind tabs has the keys when the form shows.
    function take_keys() {
        const last = d.tabs[d.tabs.length - 1];
        const first = last ? last.nextItemInFocusChain(true) : null;
        if (first && first !== d.tabs[0])
            first.forceActiveFocus();
    }
    Component.onCompleted: {
        d.note(kind);
        if (visible)
            Qt.callLater(form.take_keys);
    }
    onVisibleChanged: if (visible) Qt.callLater(form.take_keys)
    // Return or Enter in any field (Ctrl too) submits what is typed; a focused button takes its own.
    Keys.onPressed: event => {
        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter) && block) {
            event.accepted = true;
            block.submit();
        }
    }

    Item {
        id: tabs
        objectName: "kind_tabs"
        width: form.width
        height: 38
        Accessible.ignored: true

        Row {
            id: tab_row
            spacing: 8
            Accessible.ignored: true

            Repeater {
                id: tab_repeater
                model: form.kinds
                onItemAdded: (index, item) => d.tabs = d.with_item(d.tabs, index, item)
                PlaylistKindTab {
                    required property var modelData
                    objectName: "tab_" + kind_id
                    kind_id: modelData.kind
                    label: modelData.label
                    form_kind: form.kind
                    onClicked: form.kind = kind_id
                }
            }
        }
    }
    Loader {
        id: name_loader
        objectName: "name_field"
        active: form.show_name
        visible: active
        y: tabs.height + 18
        width: form.width
        height: item ? item.implicitHeight : 0
        sourceComponent: PlaylistNameField {
            width: form.width
            playlist_name: form.playlist_name
            onName_edited: name => form.playlist_name = name
        }
    }
    QtObject {
        id: d
        // The kinds chosen so far: their blocks stay made, hidden while another kind is chosen.
        property var made: []
        // The tabs and the blocks made so far, in the kinds' order.
        property var tabs: []
        property var blocks: []
        function with_item(list, index, item) {
            const out = list.slice();
            out[index] = item;
            return out;
        }
        function note(k) {
            if (form.row_of(k) && made.indexOf(k) < 0)
                made = made.concat([k]);
        }
        function block_of(k) {
            for (let i = 0; i < blocks.length; ++i)
                if (blocks[i] && blocks[i].kind_id === k)
                    return blocks[i];
            return null;
        }
    }
    function row_of(k) {
        for (let i = 0; i < kinds.length; ++i)
            if (kinds[i].kind === k)
                return kinds[i];
        return null;
    }
    // Each kind's block is its own fields component, made when the kind is first chosen.
    Repeater {
        id: block_repeater
        model: form.kinds
        onItemAdded: (index, item) => d.blocks = d.with_item(d.blocks, index, item)
        Loader {
            id: block_loader
            required property var modelData
            readonly property string kind_id: modelData.kind
            objectName: "kind_block_" + kind_id
            y: form.name_bottom + 18
            width: form.width
            height: item && visible ? item.implicitHeight : 0
            visible: active && form.kind === kind_id
            active: d.made.indexOf(kind_id) >= 0
            source: modelData.fields + ".qml"
            onLoaded: item.objectName = kind_id + "_fields"
            Binding {
                target: block_loader.item
                when: block_loader.item !== null
                property: "playlist_name"
                value: form.playlist_name
            }
            Binding {
                target: block_loader.item
                when: block_loader.item !== null
                property: "compact"
                value: form.compact
            }
            Binding {
                target: block_loader.item
                when: block_loader.item !== null
                property: "busy"
                value: form.busy
            }
            Binding {
                target: block_loader.item
                when: block_loader.item !== null
                property: "submit_label"
                value: form.submit_label
            }
            Binding {
                target: block_loader.item
                when: block_loader.item !== null
                property: "busy_label"
                value: form.busy_label
            }
            Connections {
                target: block_loader.item
                ignoreUnknownSignals: true
                function onSubmitted(k, n, a, b, c, e) {
                    form.submitted(k, n, a, b, c, e);
                }
                function onCancelled() {
                    form.cancelled();
                }
                function onFile_asked() {
                    form.said_kind = block_loader.kind_id;
                    form.file_asked(form.playlist_name);
                }
            }
        }
    }
    Text {
        id: note
        objectName: "form_note"
        y: form.block_bottom + 18
        width: form.width
        height: implicitHeight
        // A kind spelled any other way shows the first kind's note.
        text: {
            const row = form.row_of(form.kind) || form.kinds[0];
            return row ? row.note : "";
        }
        color: Theme.text_faint
        font.pointSize: TextSize.points(12 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
