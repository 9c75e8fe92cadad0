import QtQuick
import Korvante

// One episode of the season shown: its number, title, running time and watched share, "Watched" once
// finished, the accent strip while it plays. A click plays it; the right button offers "Play" and
// "Download this episode".
Rectangle {
    id: episode_row
    property episodeRow episode
    readonly property bool playing: episode.current
    readonly property color title_colour: playing ? Theme.accent_text : Theme.text
    readonly property color muted_colour: playing ? Qt.rgba(Theme.accent_text.r, Theme.accent_text.g,
                                                            Theme.accent_text.b, Theme.accent_text.a * 0.6)
                                                  : Theme.text_muted
    readonly property real column_x: 52
    readonly property real column_width: Math.max(0, width - 52 - 14 - (watched.active ? watched.width + 12 : 0))
    signal play_clicked
    signal download_clicked

    height: 64
    radius: 12
    color: playing ? Theme.accent : (touch_hover.hovered ? Theme.button_fill : Theme.row_fill)
    Behavior on color {
        ColorAnimation {
            duration: 200
            easing.type: Easing.Linear
        }
    }
    Accessible.ignored: true
    // Tab reaches it: Return or Space plays it, the menu key (or Shift+F10) opens its menu.
    activeFocusOnTab: true
    Keys.onPressed: event => {
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            event.accepted = true;
            episode_row.play_clicked();
        } else if (event.key === Qt.Key_Menu || (event.key === Qt.Key_F10 && (event.modifiers & Qt.ShiftModifier))) {
            event.accepted = true;
            episode_menu.open_menu(24, episode_row.height / 2);
        }
    }
    FocusMark {}

    ContextMenuArea {
        id: episode_menu
        objectName: "episode_menu_area"
        anchors.fill: parent
        entries: function () {
            return [{ title: "Play", action: "play" }, { title: "Download this episode", action: "download" }];
        }
        onChosen: action => {
            if (action === "play")
                episode_row.play_clicked();
            else
                episode_row.download_clicked();
        }
        Item {
            objectName: "episode_touch"
            anchors.fill: parent
            TapHandler {
                acceptedButtons: Qt.LeftButton
                onTapped: episode_row.play_clicked()
            }
            HoverHandler {
                id: touch_hover
                cursorShape: Qt.PointingHandCursor
            }
        }
    }
    Text {
        objectName: "episode_number"
        x: 14
        width: 26
        height: 64
        text: episode_row.episode.number
        color: episode_row.muted_colour
        font.pointSize: TextSize.points(14 * Theme.scale)
        font.weight: 600
        verticalAlignment: Text.AlignVCenter
        maximumLineCount: 1
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Column {
        objectName: "episode_texts"
        x: episode_row.column_x
        width: episode_row.column_width
        y: (64 - height) / 2
        spacing: 4
        Accessible.ignored: true
        Text {
            objectName: "episode_title"
            width: parent.width
            text: episode_row.episode.title
            color: episode_row.title_colour
            font.pointSize: TextSize.points(14 * Theme.scale)
            font.weight: 700
            elide: Text.ElideRight
            maximumLineCount: 1
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Loader {
            objectName: "episode_runtime"
            active: episode_row.episode.duration !== ""
            visible: active
            width: parent.width
            sourceComponent: Text {
                text: episode_row.episode.duration
                color: episode_row.muted_colour
                font.pointSize: TextSize.points(12 * Theme.scale)
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
        Loader {
            objectName: "episode_progress"
            active: episode_row.episode.progress > 0
            visible: active
            width: parent.width
            height: 3
            sourceComponent: Rectangle {
                height: 3
                radius: 2
                color: episode_row.playing ? "#260B0B0D" : Theme.veil
                Rectangle {
                    width: parent.width * Math.min(1, episode_row.episode.progress)
                    height: 3
                    radius: 2
                    color: episode_row.title_colour
                }
            }
        }
    }
    Loader {
        id: watched
        objectName: "episode_watched"
        active: episode_row.episode.watched
        visible: active
        // The Loader takes its text's own width; setting it here too would feed the width back into itself.
        x: episode_row.width - 14 - width
        sourceComponent: Text {
            height: 64
            text: "Watched"
            color: episode_row.muted_colour
            font.pointSize: TextSize.points(12 * Theme.scale)
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
