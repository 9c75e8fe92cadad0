import QtQuick
import Korvante

// The settings page: the twelve sections listed on the left, the chosen one's heading and body in a
// scrolling column on the right. Which section shows is the main window's `settings_section_index`; only
// that section exists, so a section's unsaved state goes when another one is chosen.
Rectangle {
    id: page
    objectName: "settings_page"
    // In the list's order; the index is the value of `settings_section_index` that shows the section.
    readonly property var section_names: SettingsSections.headings
    readonly property int section_index: MainWindow.settings_section_index
    readonly property bool index_valid: section_index >= 0 && section_index < section_names.length
    // Blue at a quarter alpha (QML writes the alpha first); the haze takes 60 % of it.
    property color backdrop_tint: "#404664EB"
    readonly property real list_width: 236 * Theme.scale
    readonly property real content_area_width: Math.max(0, width - list_width)
    readonly property real column_width: Math.min(content_area_width, 860)
    readonly property real section_width: column_width - 40
    readonly property Item shown_section: slot.shown

    color: Theme.background

    // Scrolls the least that shows the whole item, its top first when it is taller than the view.
    function bring_into_view(item) { follower.bring_into_view(item) }

    // Escape hands the keys back to the window from any control of the page.
    Keys.onEscapePressed: MainWindow.focus_key_handler()

    FocusFollower {
        id: follower
        view: scroller
    }

    // Takes the pointer nothing above takes, so nothing of the window under the page reacts.
    Item {
        objectName: "page_touch_area"
        anchors.fill: parent
        TapHandler {}
        HoverHandler {}
        WheelHandler {}
    }

    PageBackdrop {
        objectName: "settings_backdrop"
        x: page.width - 900
        y: -300
        width: 1300
        height: 900
        tint: Qt.rgba(page.backdrop_tint.r, page.backdrop_tint.g, page.backdrop_tint.b,
                      Math.round(page.backdrop_tint.a * 0.6 * 255) / 255)
    }

    Item {
        id: list_column
        objectName: "section_list"
        x: 0
        y: 0
        width: page.list_width
        height: page.height
        // Tab reaches the list as one stop: Up and Down (Home, End) move the mark from the section shown,
        // Return or Space shows the marked one.
        property int key_index: 0
        activeFocusOnTab: true
        onActiveFocusChanged: if (activeFocus) key_index = page.index_valid ? page.section_index : 0
        // A screen reader hears the list take the keys and, as the arrows go, the name of the section marked:
        // the list's name follows the mark (the section shown while it has no keys).
        Accessible.role: Accessible.List
        Accessible.name: activeFocus ? page.section_names[key_index] || ""
                                     : page.index_valid ? page.section_names[page.section_index] : ""
        Keys.onPressed: event => {
            const last = page.section_names.length - 1;
            if (event.key === Qt.Key_Up || event.key === Qt.Key_Down) {
                key_index = Math.max(0, Math.min(last, key_index + (event.key === Qt.Key_Down ? 1 : -1)));
            } else if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                key_index = event.key === Qt.Key_Home ? 0 : last;
            } else if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                MainWindow.invoke_choose_settings_section(key_index);
            } else {
                return;
            }
            event.accepted = true;
        }

        Text {
            objectName: "list_title"
            x: 20
            y: 34
            width: page.list_width - 30
            height: 32
            text: "Settings"
            textFormat: Text.PlainText
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            color: Theme.text_muted
            horizontalAlignment: Text.AlignLeft
            verticalAlignment: Text.AlignTop
            wrapMode: Text.NoWrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Repeater {
            model: page.section_names
            delegate: SettingsSectionItem {
                required property string modelData
                name: modelData
                key_marked: list_column.activeFocus && index === list_column.key_index
                x: 20
                y: 68 + 38 * index
                width: page.list_width - 30
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "settings_scroll"
        x: page.list_width
        y: 0
        width: page.content_area_width
        height: page.height
        clip: true
        contentWidth: Math.max(width, content_column.min_width)
        contentHeight: content_column.height
        boundsBehavior: Flickable.StopAtBounds

        Item {
            id: content_column
            objectName: "content_column"
            readonly property real min_width: slot.shown ? slot.shown.implicitWidth + 40 : 40
            x: 0
            y: 0
            width: page.column_width
            height: 30 + heading.height + (slot.shown ? 16 + slot.shown.height : 0) + 30

            Text {
                id: heading
                objectName: "section_heading"
                x: 10
                y: 30
                width: page.section_width
                height: implicitHeight
                text: page.index_valid ? page.section_names[page.section_index] : ""
                textFormat: Text.PlainText
                font.pointSize: TextSize.points(36 * Theme.scale)
                font.weight: 700
                font.letterSpacing: -0.9
                color: Theme.text
                horizontalAlignment: Text.AlignLeft
                verticalAlignment: Text.AlignTop
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }

            // The twelve places in the content box's order; at most one is active.
            Item {
                id: slot
                objectName: "section_slot"
                readonly property var order: ["playlists", "profiles", "parental", "backup", "sync", "playback",
                    "channels", "guide", "appearance", "keyboard", "about", "recording"].map(
                    key => SettingsSections.index(key))
                // By section key.
                readonly property var sections: ({
                    playlists: playlists_section, profiles: profiles_section, parental: parental_section,
                    recording: recording_section, sync: sync_section, backup: backup_section,
                    playback: playback_section, channels: channels_section, guide: guide_section,
                    appearance: appearance_section, keyboard: keyboard_section, about: about_section
                })
                readonly property Item shown: {
                    const at = places.count === order.length ? order.indexOf(page.section_index) : -1;
                    const place = at >= 0 ? places.itemAt(at) : null;
                    return place && place.item ? place : null;
                }
                x: 10
                y: heading.y + heading.height + 16
                width: page.section_width

                Repeater {
                    id: places
                    model: slot.order
                    delegate: Loader {
                        required property int modelData
                        objectName: "section_place_" + modelData
                        width: slot.width
                        height: item ? item.implicitHeight : 0
                        active: page.section_index === modelData
                        visible: active
                        sourceComponent: slot.sections[SettingsSections.keys[modelData]]
                    }
                }

                Component {
                    id: playlists_section
                    PlaylistsSettings {
                        view_top: scroller.contentY - slot.y
                        view_height: scroller.height
                        onShow_item: item => page.bring_into_view(item)
                    }
                }
                Component { id: profiles_section; ProfilesSettings {} }
                Component { id: parental_section; ParentalSettings {} }
                Component { id: recording_section; RecordingSettings {} }
                Component { id: sync_section; SyncSettings {} }
                Component { id: backup_section; BackupSettings {} }
                Component { id: playback_section; PlaybackSettings {} }
                Component { id: channels_section; ChannelsSettings {} }
                Component { id: guide_section; GuideSettings {} }
                Component { id: appearance_section; AppearanceSettings {} }
                Component { id: keyboard_section; KeyboardSettings {} }
                Component { id: about_section; AboutSettings {} }
            }
        }
    }
}
