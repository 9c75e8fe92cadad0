import QtQuick
import QtQuick.Window
import Korvante

// The main window's root: size rules, the font, the menu row, the live view with its four columns, the
// page and dialog layers (empty until their screens arrive) and the marker pixel.
Window {
    id: root
    objectName: "main_window"
    title: "KORVANTE"
    color: Theme.background
    // Small enough to share a 1920 screen side by side; every page holds at this size at each text size.
    minimumWidth: 960
    minimumHeight: 600
    width: 1440
    height: 900

    // Text uses the application font (Kumbh Sans), set before the window is built.

    // Animated copy of the channel tint, painted by the ambient glow.
    property color ambient_colour: MainWindow.channel_tint
    Behavior on ambient_colour {
        enabled: Theme.animations
        ColorAnimation {
            duration: 900
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0.42, 0, 0.58, 1, 1, 1]
        }
    }
    readonly property int nav_tooltip_index: liveView.rail.tooltip_index

    readonly property bool live_shown: !MainWindow.fullscreen_mode
    // An opaque screen over the whole content (sign-in, "Who's watching?", the welcome before its fade)
    // hides what lies under it; a page hides the live columns right of the rail. What is hidden is neither
    // drawn nor shown to assistive technology. The player keeps drawing into the window's frame, so the
    // pictures show again at once.
    readonly property bool content_covered: signInLayer.visible || pickerLayer.active
                                            || !!(welcomeLayer.item && welcomeLayer.item.covers_window)
    // A modal dialog of the window's layers is up; with a file dialog, any modal dialog.
    readonly property bool layer_dialog_up: messageLayer.active || matchLayer.active || recordingLayer.active
                                            || pinLayer.active
    readonly property bool modal_up: layer_dialog_up || MainWindow.file_dialogs_open > 0
    // Off while a dialog or panel over the window holds the keys: Tab must not leave it for the rail or the
    // page beneath, nor a page's own keys act under it.
    readonly property bool page_takes_keys: !root.modal_up && !MainWindow.sound_picture_open
                                            && !MainWindow.poster_viewer_open
    readonly property bool page_shown: vodLayer.active || guideLayer.active || searchLayer.active
                                       || recordingsLayer.active || settingsLayer.active
    onContent_coveredChanged: root.keep_keys()
    onPage_shownChanged: root.keep_keys()
    // The built-in menu row is 40 high and goes in full screen.
    readonly property real content_height: content.height

    // The keys go back to the window's key handler; a text field that had them lets go first, and so does
    // every focus scope between it and the handler (a page's Loader is one), or the window's focus scope
    // would hand them straight back to it.
    function give_keys_back() {
        const holders = [];
        let item = root.activeFocusItem;
        for (; item && item !== keyFocus; item = item.parent)
            holders.push(item);
        // Outside the handler's scope only the focused item lets go.
        for (const held of (item === keyFocus ? holders : holders.slice(0, 1)))
            held.focus = false;
        keyFocus.forceActiveFocus();
        // On the search page the keys belong to its query field, whichever page or dialog let go of them
        // last (a page that closes may do so after the search page has opened).
        if (searchLayer.item)
            searchLayer.item.take_keys();
    }

    // With the keys on the window's handler, Tab goes to the first control of the page shown (the films and
    // series, recordings or settings page), as it opened by the rail or a menu; Shift+Tab to its last.
    function tab_into_page() {
        for (const layer of [vodLayer, recordingsLayer, settingsLayer]) {
            if (!layer.item || !layer.visible || !layer.enabled)
                continue;
            const first = layer.nextItemInFocusChain(true);
            for (let at = first; at; at = at.parent) {
                if (at === layer) {
                    first.forceActiveFocus(Qt.TabFocusReason);
                    return true;
                }
            }
        }
        return false;
    }

    // A control of the live view that had the keys lets them go to the window's handler when it is hidden.
    function keep_keys() {
        let item = root.activeFocusItem;
        if (!item || item === root.contentItem) {
            root.give_keys_back();
            return;
        }
        for (; item; item = item.parent) {
            if (item === liveView) {
                if (!liveView.visible || (root.page_shown && item !== liveView.rail))
                    root.give_keys_back();
                return;
            }
        }
    }

    function close_poster_viewer() {
        MainWindow.poster_viewer_open = false
        MainWindow.poster_image = MainWindow.vod_detail_poster
        root.give_keys_back()
    }

    function request_fullscreen() {
        MainWindow.invoke_toggle_fullscreen()
        root.give_keys_back()
    }

    // A modal dialog hides from assistive technology what it covers (the scrim only dims it): the topmost
    // one shown, with every layer beneath it. The full-screen ad covers the player the same way.
    ModalCover {
        objectName: "modal_cover"
        scope: keyFocus
        top: messageLayer.active ? messageLayer : matchLayer.active ? matchLayer
             : recordingLayer.active ? recordingLayer : pinLayer.active ? pinLayer
             : videoAdLayer.active ? videoAdLayer : null
    }
    // A file dialog is drawn in the window's popup overlay, over everything else the window holds.
    ModalCover {
        objectName: "file_dialog_cover"
        scope: root.contentItem
        whole: MainWindow.file_dialogs_open > 0
    }

    Connections {
        target: MainWindow
        function onFocus_key_handler_called() { root.give_keys_back() }
        function onScroll_channel_into_view_called(index) { liveView.finder.scroll_into_view(index) }
    }

    Component {
        id: emptyLayer
        Item {}
    }

    // A conditional layer: created while its condition holds; its screen arrives with its own issue.
    component Layer: Loader {
        anchors.fill: parent
        visible: active
        sourceComponent: emptyLayer
    }

    // The menu row lies above the dialogs' layers, out of their scrim's reach: a modal dialog covers it
    // as it covers the page (left out of the accessibility tree, dimmed, deaf to the pointer).
    Item {
        id: menuRow
        objectName: "menu_row"
        x: 0
        y: 0
        width: root.width
        height: menuBar.height
        Accessible.ignored: true
        MainMenuBar {
            id: menuBar
            objectName: "menu_bar"
            width: root.width
            visible: !MainWindow.fullscreen_mode
            enabled: !root.modal_up
            onKeys_back: root.give_keys_back()
        }
        // A file dialog dims the whole window itself.
        Rectangle {
            objectName: "menu_row_scrim"
            anchors.fill: parent
            visible: root.layer_dialog_up && menuBar.visible
            color: "#B8000000"
            Accessible.ignored: true
        }
    }
    ModalCover {
        objectName: "menu_row_cover"
        scope: menuRow
        whole: root.modal_up
    }

    Item {
        id: content
        objectName: "content_area"
        x: 0
        y: menuBar.visible ? menuBar.height : 0
        width: root.width
        height: root.height - y

        FocusScope {
            id: keyFocus
            objectName: "key_focus_area"
            anchors.fill: parent
            focus: true
            // Keys that no focused control took go to the C++ key handler; while a text field has the
            // focus they stay its own.
            Keys.onPressed: event => {
                if (!keyFocus.activeFocus || root.activeFocusItem !== keyFocus)
                    return;
                if (event.key === Qt.Key_Tab && !(event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.ShiftModifier))
                        && root.tab_into_page()) {
                    event.accepted = true;
                    return;
                }
                event.accepted = MainWindow.invoke_key_pressed(event.key, event.text, event.modifiers);
            }

            Layer {
                objectName: "ambient_glow"
                active: root.live_shown && !root.content_covered
                anchors.fill: undefined
                sourceComponent: Component { PageBackdrop {
                    x: root.width > 0 ? root.width - 1060 : -1060
                    y: -300
                    width: 1300
                    height: 900
                    tint: root.ambient_colour
                } }
            }

            LiveView {
                id: liveView
                objectName: "live_view"
                anchors.fill: parent
                visible: root.live_shown && !root.content_covered
                columns_covered: root.page_shown
                rail_takes_tab: root.page_takes_keys
                clip: MainWindow.fullscreen_mode
                onKeys_back: root.give_keys_back()
                onFullscreen_requested: root.request_fullscreen()
            }

            // What the player renders at: the content in full screen, the guide's picture on the guide
            // page, else the card.
            readonly property size video_area: LiveLayout.video_area(MainWindow.fullscreen_mode, MainWindow.current_page,
                                                                     content.width, content.height,
                                                                     liveView.player.video_width, liveView.player.video_height)
            Binding { target: MainWindow; property: "video_area_width"; value: keyFocus.video_area.width }
            Binding { target: MainWindow; property: "video_area_height"; value: keyFocus.video_area.height }

            Layer {
                id: vodLayer
                enabled: root.page_takes_keys
                objectName: "layer_vod"
                visible: active && !root.content_covered
                active: (MainWindow.current_page === "films" || MainWindow.current_page === "series") && root.live_shown
                // One page for both ids: switching between films and series keeps it. A title opened from
                // Search is left with it: Escape no longer goes back to the results.
                onActiveChanged: {
                    if (active)
                        return;
                    MainWindow.search_opened_title = false;
                    root.give_keys_back();
                }
                sourceComponent: Component { Item {
                    VodPage {
                        x: 104
                        y: 0
                        width: root.width - 104
                        height: parent.height
                    }
                } }
            }
            Layer {
                id: guideLayer
                objectName: "layer_guide"
                visible: active && !root.content_covered
                active: MainWindow.current_page === "guide" && root.live_shown
                // One of its programme's actions may have had the keys.
                onActiveChanged: if (!active) root.give_keys_back()
                sourceComponent: Component { Item {
                    GuidePage {
                        x: 104
                        width: root.width - 104
                        height: root.content_height
                        window_width: root.width
                        tint: root.ambient_colour
                    }
                } }
            }
            Layer {
                id: searchLayer
                objectName: "layer_search"
                visible: active && !root.content_covered
                active: MainWindow.current_page === "search" && root.live_shown
                // The page goes with its text field; the keys go back to the window's handler.
                onActiveChanged: if (!active) root.give_keys_back()
                sourceComponent: Component { Item {
                    function take_keys() { searchPage.take_keys() }
                    SearchPage {
                        id: searchPage
                        x: 104
                        y: 0
                        width: parent.width - 104
                        height: parent.height
                    }
                } }
            }
            Layer {
                id: recordingsLayer
                enabled: root.page_takes_keys
                objectName: "layer_recordings"
                visible: active && !root.content_covered
                active: MainWindow.current_page === "recordings" && root.live_shown
                // The page stands right of the rail; the rail stays usable beside it.
                sourceComponent: Component { Item {
                    RecordingsPage {
                        x: 104
                        y: 0
                        width: root.width - 104
                        height: parent.height
                        onOpen_recordings_folder: MainWindow.invoke_open_recordings_folder()
                        onOpen_downloads_folder: MainWindow.invoke_open_downloads_folder()
                    }
                } }
            }
            Layer {
                id: settingsLayer
                enabled: root.page_takes_keys
                objectName: "layer_settings"
                visible: active && !root.content_covered
                active: MainWindow.current_page === "settings" && root.live_shown
                // The page stands right of the rail; the rail stays usable beside it.
                sourceComponent: Component { Item {
                    SettingsPage {
                        x: 104
                        y: 0
                        width: root.width - 104
                        height: parent.height
                    }
                } }
            }
            Layer {
                objectName: "layer_nav_tooltip"
                active: root.nav_tooltip_index >= 0 && root.live_shown && !MainWindow.profile_picker_open
                sourceComponent: Component { NavigationTooltip {
                    label: liveView.rail.tooltip_label
                    nav_y: liveView.rail.tooltip_y - content.y
                } }
            }
            Layer {
                objectName: "layer_fullscreen_player"
                active: MainWindow.fullscreen_mode
                sourceComponent: Component { FullscreenPlayer {
                    onKeys_back: root.give_keys_back()
                } }
            }
            Layer {
                objectName: "layer_typed_number"
                active: MainWindow.side_panel_text !== ""
                sourceComponent: Component { ChannelNumberBox {} }
            }
            Layer {
                objectName: "layer_sound_picture"
                active: MainWindow.sound_picture_open
                sourceComponent: Component { SoundPicturePanel {
                    onKeys_back: root.give_keys_back()
                } }
            }
            // Not drawn while the opaque welcome screen covers it.
            Layer {
                id: signInLayer
                objectName: "layer_sign_in"
                active: MainWindow.sign_in_needed
                visible: active && !(welcomeLayer.item && welcomeLayer.item.covers_window)
                sourceComponent: Component { SignInScreen {} }
                // Its form had the keys: they go back to the window's key handler.
                onActiveChanged: if (!active) root.give_keys_back()
            }
            Layer {
                objectName: "layer_poster_viewer"
                active: MainWindow.poster_viewer_open
                sourceComponent: Component { PosterViewer { onClosed: root.close_poster_viewer() } }
            }
            Layer { id: videoAdLayer; objectName: "layer_video_ad"; active: AdSlots.video_ad.present; sourceComponent: Component { VideoAdLayer {} } }
            Layer { objectName: "layer_notice_bar"; active: MainWindow.toast_text !== ""; sourceComponent: Component { NoticeBar {} } }
            Layer { objectName: "layer_reminder"; active: MainWindow.reminder_text !== ""; sourceComponent: Component { ReminderToast {} } }
            Layer {
                id: pickerLayer
                objectName: "layer_profile_picker"
                active: MainWindow.profile_picker_open
                sourceComponent: Component { ProfilePicker {} }
                onActiveChanged: if (!active) root.give_keys_back()
            }
            Layer {
                id: pinLayer
                objectName: "layer_pin_dialog"
                active: MainWindow.pin_prompt_open
                sourceComponent: Component { PinDialog {} }
                // The keys go back to the picker when the dialog was over it, else to the window.
                onActiveChanged: {
                    if (active)
                        return;
                    if (pickerLayer.item)
                        pickerLayer.item.take_keys();
                    else
                        root.give_keys_back();
                }
            }
            Layer {
                id: recordingLayer
                objectName: "layer_recording_dialog"
                active: MainWindow.custom_recording_open
                sourceComponent: Component { RecordingDialog {} }
                // The dialog had the keys: they go back to the window's key handler.
                onActiveChanged: if (!active) root.give_keys_back()
            }
            Layer { objectName: "layer_notice_toast"; active: MainWindow.notice_text !== ""; sourceComponent: Component { NoticeToast {} } }
            Layer {
                id: matchLayer
                objectName: "layer_guide_match"
                active: MainWindow.matching_open
                sourceComponent: Component { GuideMatchDialog {} }
                // The search input had the keys: they go back to the window's key handler.
                onActiveChanged: if (!active) root.give_keys_back()
            }
            Layer {
                id: messageLayer
                objectName: "layer_message"
                active: MainWindow.message_title !== ""
                sourceComponent: Component { MessageDialog {} }
                onActiveChanged: if (!active) root.give_keys_back()
            }
            Layer { objectName: "layer_quit_recording"; active: MainWindow.quit_recording_text !== ""; sourceComponent: Component { QuitRecordingDialog {} } }

            // A playlist file dropped on the window is read as a playlist.
            DropArea {
                objectName: "playlist_drop_area"
                anchors.fill: parent
                keys: ["text/uri-list"]
                onDropped: drop => {
                    if (!drop.hasUrls || drop.urls.length === 0)
                        return;
                    drop.acceptProposedAction();
                    MainWindow.invoke_playlist_file_dropped(drop.urls[0].toString());
                }
            }

            // Flipping repaint_toggle makes the window draw a new frame.
            Rectangle {
                objectName: "marker_pixel"
                x: 0
                y: 0
                width: 1
                height: 1
                color: MainWindow.repaint_toggle ? "#01000000" : "transparent"
            }

            Layer {
                id: welcomeLayer
                objectName: "layer_welcome"
                active: MainWindow.startup_flag
                sourceComponent: Component { WelcomeScreen {
                    onFinished: MainWindow.startup_flag = false
                } }
            }
        }
    }
}
