import QtQuick
import Korvante

// The one add-playlist form of the sign-in screen and the settings' add panel: three kind tabs, the
// optional name, the chosen kind's block and a note on how the details are kept. It checks nothing:
// `submitted` carries the kind, the name and the four field texts exactly as typed. Each kind keeps its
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

    readonly property real tabs_width: tab_xtream.width + tab_m3u.width + tab_stalker.width + 16
    readonly property Loader chosen_loader: kind === "xtream" ? xtream_loader
                                            : (kind === "m3u" ? m3u_loader : (kind === "stalker" ? stalker_loader : null))
    readonly property Item block: chosen_loader ? chosen_loader.item : null
    readonly property real name_bottom: name_loader.active ? name_loader.y + name_loader.height : tabs.height
    readonly property real block_bottom: block ? chosen_loader.y + chosen_loader.height : name_bottom

    onSubmitted: submitted_kind => form.said_kind = submitted_kind
    onKindChanged: made.note(kind)

    implicitWidth: tabs_width
    implicitHeight: note.y + note.height
    Accessible.ignored: true

    // The first field after the kind tabs has the keys when the form shows.
    function take_keys() {
        const first = tab_stalker.nextItemInFocusChain(true);
        if (first && first !== tab_xtream)
            first.forceActiveFocus();
    }
    Component.onCompleted: {
        made.note(kind);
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

        PlaylistKindTab {
            id: tab_xtream
            objectName: "tab_xtream"
            kind_id: "xtream"
            label: "Xtream Codes"
            form_kind: form.kind
            onClicked: form.kind = kind_id
        }
        PlaylistKindTab {
            id: tab_m3u
            objectName: "tab_m3u"
            x: tab_xtream.width + 8
            kind_id: "m3u"
            label: "M3U link"
            form_kind: form.kind
            onClicked: form.kind = kind_id
        }
        PlaylistKindTab {
            id: tab_stalker
            objectName: "tab_stalker"
            x: tab_m3u.x + tab_m3u.width + 8
            kind_id: "stalker"
            label: "Stalker portal"
            form_kind: form.kind
            onClicked: form.kind = kind_id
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
    // The kinds chosen so far: their blocks stay made, hidden while another kind is chosen.
    QtObject {
        id: made
        property bool xtream
        property bool m3u
        property bool stalker
        function note(k) {
            if (k === "xtream")
                xtream = true;
            else if (k === "m3u")
                m3u = true;
            else if (k === "stalker")
                stalker = true;
        }
    }
    component KindBlock: Loader {
        required property string kind_id
        y: form.name_bottom + 18
        width: form.width
        height: item && visible ? item.implicitHeight : 0
        visible: active && form.kind === kind_id
    }
    KindBlock {
        id: xtream_loader
        objectName: "kind_block_xtream"
        kind_id: "xtream"
        active: made.xtream
        sourceComponent: xtream_block
    }
    KindBlock {
        id: m3u_loader
        objectName: "kind_block_m3u"
        kind_id: "m3u"
        active: made.m3u
        sourceComponent: m3u_block
    }
    KindBlock {
        id: stalker_loader
        objectName: "kind_block_stalker"
        kind_id: "stalker"
        active: made.stalker
        sourceComponent: stalker_block
    }
    Component {
        id: xtream_block
        XtreamFields {
            objectName: "xtream_fields"
            width: form.width
            playlist_name: form.playlist_name
            compact: form.compact
            busy: form.busy
            submit_label: form.submit_label
            busy_label: form.busy_label
            onSubmitted: (k, n, a, b, c, d) => form.submitted(k, n, a, b, c, d)
            onCancelled: form.cancelled()
        }
    }
    Component {
        id: m3u_block
        M3uFields {
            objectName: "m3u_fields"
            width: form.width
            playlist_name: form.playlist_name
            compact: form.compact
            busy: form.busy
            submit_label: form.submit_label
            busy_label: form.busy_label
            onSubmitted: (k, n, a, b, c, d) => form.submitted(k, n, a, b, c, d)
            onCancelled: form.cancelled()
            onFile_asked: {
                form.said_kind = "m3u";
                form.file_asked(form.playlist_name);
            }
        }
    }
    Component {
        id: stalker_block
        StalkerFields {
            objectName: "stalker_fields"
            width: form.width
            playlist_name: form.playlist_name
            compact: form.compact
            busy: form.busy
            submit_label: form.submit_label
            busy_label: form.busy_label
            onSubmitted: (k, n, a, b, c, d) => form.submitted(k, n, a, b, c, d)
            onCancelled: form.cancelled()
        }
    }
    Text {
        id: note
        objectName: "form_note"
        y: form.block_bottom + 18
        width: form.width
        height: implicitHeight
        text: form.kind === "stalker"
              ? "The portal recognises this computer by the MAC address your provider registered. Device details are stored securely on this computer."
              : "Your login is stored securely on this computer and only ever sent to your provider."
        color: Theme.text_faint
        font.pointSize: TextSize.points(12 * Theme.scale)
        wrapMode: Text.WordWrap
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
