import QtQuick
import Korvante

// The buttons that end each kind block of the add-playlist form: the accent submit button (one wide
// 48-px button, or 44 px at its natural width with "Cancel" beside it in compact mode). The submit
// button ignores clicks while busy; Cancel always answers.
Item {
    id: row
    property bool compact: true
    property bool busy: false
    property string submit_label: "Add playlist"
    property string busy_label: "Adding…"
    readonly property string current_label: busy ? busy_label : submit_label
    signal submit_clicked
    signal cancel_clicked

    implicitWidth: submit.implicitWidth + (compact ? 10 + cancel_loader.width : 0)
    implicitHeight: compact ? 44 : 48
    height: implicitHeight
    Accessible.ignored: true

    PillButton {
        id: submit
        objectName: "submit_button"
        accent: true
        activeFocusOnTab: true
        text: row.current_label
        height: row.compact ? 44 : 48
        readonly property real right_pad: row.current_label === "" ? 15 : 20
        readonly property real label_width: submit_text.item ? submit_text.item.implicitWidth : 0
        implicitWidth: 20 + label_width + right_pad
        width: row.compact ? implicitWidth : Math.min(4000, Math.max(implicitWidth, row.width))
        onClicked: {
            if (!row.busy)
                row.submit_clicked();
        }

        Loader {
            id: submit_text
            objectName: "submit_label"
            active: row.current_label !== ""
            visible: active
            x: row.compact ? 20 : Math.max(20, (submit.width - submit.label_width) / 2)
            sourceComponent: Text {
                text: row.current_label
                width: implicitWidth
                height: submit.height
                font.pointSize: TextSize.points((row.compact ? 14 : 15) * Theme.scale)
                font.weight: 700
                color: Theme.accent_text
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
    Loader {
        id: cancel_loader
        objectName: "cancel_button"
        active: row.compact
        visible: active
        x: submit.width + 10
        width: item ? item.width : 0
        sourceComponent: PlaylistFormCancelButton {
            onClicked: row.cancel_clicked()
        }
    }
}
