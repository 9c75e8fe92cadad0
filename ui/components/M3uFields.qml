import QtQuick
import Korvante

// The M3U block of the add-playlist form: the playlist link, "A file on this computer" (which asks for a
// playlist file instead), then the form's buttons. The link stays readable so the user can check what was
// pasted; a screen reader gets it with the password masked.
Item {
    id: block
    property string playlist_name
    property bool compact: true
    property bool busy: false
    property string submit_label: "Add playlist"
    property string busy_label: "Adding…"
    signal submitted(string kind, string name, string value1, string value2, string value3, string value4)
    signal cancelled
    signal file_asked

    function submit() {
        if (!block.busy)
            block.submitted("m3u", block.playlist_name, "", "", "", link_field.text);
    }

    implicitHeight: link_field.implicitHeight + 12 + file_button.height + 18 + buttons.implicitHeight
    implicitWidth: Math.max(link_field.implicitWidth, buttons.implicitWidth)
    Accessible.ignored: true

    TextField {
        id: link_field
        objectName: "link_field"
        width: block.width
        height: implicitHeight
        label: "Playlist link (M3U)"
        placeholder: "http://tv.example.net/get.php?username=…"
        mask_link: true
    }
    PillButton {
        id: file_button
        objectName: "file_button"
        y: link_field.height + 12
        width: implicitWidth
        text: "A file on this computer…"
        caption: text
        caption_size: 14
        onClicked: {
            if (!block.busy)
                block.file_asked();
        }
    }
    FormActionButtons {
        id: buttons
        y: file_button.y + file_button.height + 18
        width: block.width
        compact: block.compact
        busy: block.busy
        submit_label: block.submit_label
        busy_label: block.busy_label
        onSubmit_clicked: block.submit()
        onCancel_clicked: block.cancelled()
    }
}
