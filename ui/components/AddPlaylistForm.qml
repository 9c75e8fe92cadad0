import QtQuick
import Korvante

// The one add-playlist form of the sign-in screen and the settings' add panel: three kind tabs, the
// optional name, the chosen kind's block and a note on how the details are kept. It checks nothing:
// `submitted` carries the kind, the name and the four field texts exactly as typed. A change of kind
// drops the old block with its texts; the name stays.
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

    readonly property real tabs_width: tab_xtream.width + tab_m3u.width + tab_stalker.width + 16
    readonly property Item block: block_loader.item
    readonly property Component chosen_block: kind === "xtream" ? xtream_block
                                              : (kind === "m3u" ? m3u_block : (kind === "stalker" ? stalker_block : null))
    readonly property real name_bottom: name_loader.active ? name_loader.y + name_loader.height : tabs.height
    readonly property real block_bottom: block_loader.item ? block_loader.y + block_loader.height : name_bottom

    implicitWidth: tabs_width
    implicitHeight: note.y + note.height
    Accessible.ignored: true

    // The first field after the kind tabs has the keys when the form shows.
    function take_keys() {
        const first = tab_stalker.nextItemInFocusChain(true);
        if (first && first !== tab_xtream)
            first.forceActiveFocus();
    }
    Component.onCompleted: if (visible) Qt.callLater(form.take_keys)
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
    Loader {
        id: block_loader
        objectName: "kind_block"
        y: form.name_bottom + 18
        width: form.width
        height: item ? item.implicitHeight : 0
        active: form.chosen_block !== null
        visible: active
        sourceComponent: form.chosen_block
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
