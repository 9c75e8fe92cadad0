import QtQuick
import Korvante

// The add-playlist form framed under its heading in the Playlists section. The kind tab is the window's,
// shared with the sign-in screen; a submission goes to the application as typed; Cancel closes the panel.
Rectangle {
    id: panel
    readonly property real inner_width: Math.max(0, width - 52)
    // Whether the window's sentence answers the kind shown (see AddPlaylistForm).
    readonly property bool sentence_is_this_kinds: form.sentence_is_this_kinds

    implicitWidth: Math.max(heading.implicitWidth, form.implicitWidth) + 52
    implicitHeight: 26 + heading.height + 18 + form.height + 26
    color: Theme.panel
    border.width: 1
    border.color: Theme.panel_border
    radius: 20
    Accessible.ignored: true

    Text {
        id: heading
        objectName: "add_panel_heading"
        x: 26
        y: 26
        width: panel.inner_width
        height: Math.ceil(implicitHeight)
        text: "Add a playlist"
        textFormat: Text.PlainText
        wrapMode: Text.NoWrap
        font.pointSize: TextSize.points(22 * Theme.scale)
        font.weight: 700
        color: Theme.text
        horizontalAlignment: Text.AlignLeft
        verticalAlignment: Text.AlignTop
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }

    AddPlaylistForm {
        id: form
        objectName: "settings_add_form"
        x: 26
        y: heading.y + heading.height + 18
        width: panel.inner_width
        height: implicitHeight
        // Both ways with the window's kind, which the sign-in screen shares.
        Binding on kind {
            value: MainWindow.add_playlist_kind
        }
        onKindChanged: {
            if (MainWindow.add_playlist_kind !== kind)
                MainWindow.add_playlist_kind = kind;
        }
        busy: MainWindow.update_running
        onSubmitted: (k, n, a, b, c, d) => MainWindow.invoke_add_playlist_submitted(k, n, a, b, c, d)
        onFile_asked: name => MainWindow.invoke_choose_playlist_file(name)
        onCancelled: MainWindow.add_playlist_open = false
    }
}
