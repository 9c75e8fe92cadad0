import QtQuick
import QtQuick.Controls
import Korvante

// The first-run screen over the whole content area while no playlist exists: logo, wordmark and tagline
// over the sign-in card with the add-playlist form, then the restore offer (or the restore card) and the
// restore's message, in one centred column that scrolls when it does not fit. It keeps no state: the
// window's properties decide which parts exist.
Item {
    id: screen
    objectName: "sign_in_screen"
    readonly property real content_width: Math.min(width - 48, 580)
    readonly property real inner_width: content_width - 60
    readonly property var letters: ["K", "O", "R", "V", "A", "N", "T", "E"]
    readonly property real logo_height: 70 * 90 / 68

    // The card: heading block, form, then the progress line and the note while they exist.
    readonly property real heading_height: heading.implicitHeight + 6 + card_text.height
    readonly property real card_height: 30 + heading_height + 18 + form.implicitHeight
                                        + (progress.active ? 18 + progress.height : 0)
                                        + (note.active ? 18 + note.height : 0) + 30
    readonly property real restore_height: offer.active ? offer.height : (restore_card.active ? restore_card.height : 0)
    // Below the brand: the card, the restore offer or card, the message.
    readonly property real body_height: card_height + 22 + restore_height + (message.active ? message.height : 0) + 28
    readonly property real logo_block: logo_height + 12
    readonly property real brand_block: wordmark.height + tagline.height + 26
    // A window too short for everything drops the logo, then the wordmark and tagline, so that the form
    // and the restore buttons stay in view; only what is still too tall scrolls.
    readonly property bool shows_logo: height >= 28 + logo_block + brand_block + body_height
    readonly property bool shows_brand: shows_logo || height >= 28 + brand_block + body_height
    readonly property real preferred_height: 28 + (shows_logo ? logo_block : 0) + (shows_brand ? brand_block : 0)
                                             + body_height
    readonly property real column_height: Math.max(height, preferred_height)
    readonly property real column_min_width: Math.max(form.implicitWidth + 60, wordmark.width,
                                                      offer.item ? offer.item.implicitWidth : 0,
                                                      restore_card.item ? restore_card.item.implicitWidth : 0)

    Accessible.ignored: true

    // Scrolls the least that shows the whole item, its top first when it is taller than the view.
    function bring_into_view(item) {
        if (!item)
            return;
        const r = item.mapToItem(column, 0, 0, item.width, item.height);
        let y = scroller.contentY;
        if (r.y + r.height + 12 > y + scroller.height)
            y = r.y + r.height + 12 - scroller.height;
        if (r.y - 12 < y)
            y = r.y - 12;
        scroller.contentY = Math.max(0, Math.min(y, scroller.contentHeight - scroller.height));
    }

    Rectangle {
        objectName: "sign_in_background"
        anchors.fill: parent
        color: "#0B0F2B"
    }
    // Takes every press, hover and wheel turn nothing above takes, so nothing behind the screen reacts.
    MouseArea {
        objectName: "sign_in_blocker"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onWheel: wheel => wheel.accepted = true
    }
    RadialHalo {
        objectName: "sign_in_halo"
        x: (screen.width - 1200) / 2
        y: screen.height * 0.36 - 600
        width: 1200
        height: 1200
        radius: 600
        stops: [[0, Qt.rgba(2 / 255, 1 / 255, 208 / 255, 0x85 / 255)],
                [0.40, Qt.rgba(2 / 255, 1 / 255, 208 / 255, 0x26 / 255)],
                [0.71, Qt.rgba(2 / 255, 1 / 255, 208 / 255, 0)]]
    }
    Flickable {
        id: scroller
        objectName: "sign_in_scroll"
        anchors.fill: parent
        contentWidth: Math.max(screen.width, screen.column_min_width)
        contentHeight: screen.column_height
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Accessible.ignored: true
        // What still does not fit shows that it scrolls.
        ScrollBar.vertical: ScrollStrip {
            objectName: "sign_in_scroll_strip"
        }

        Item {
            id: column
            objectName: "sign_in_column"
            x: (screen.width - screen.content_width) / 2
            width: screen.content_width
            height: screen.column_height
            // Spare height goes equally above and below the stack.
            readonly property real stack_top: 28 + (screen.column_height - screen.preferred_height) / 2
            Accessible.ignored: true

            Item {
                id: logo_holder
                objectName: "logo_holder"
                visible: screen.shows_logo
                y: column.stack_top
                width: screen.content_width
                height: screen.shows_logo ? screen.logo_height : 0
                BrandLogo {
                    objectName: "sign_in_logo"
                    x: Math.max(0, screen.content_width - 70) / 2
                    size: 70
                    show_spot: true
                    show_cheeks: true
                }
            }
            Row {
                id: wordmark
                objectName: "sign_in_wordmark"
                visible: screen.shows_brand
                // One word to a screen reader, not eight letters.
                Accessible.role: Accessible.StaticText
                Accessible.name: screen.letters.join("")
                x: (screen.content_width - width) / 2
                y: logo_holder.y + (screen.shows_logo ? screen.logo_block : 0)
                spacing: -1
                Repeater {
                    model: screen.letters
                    SignInWordmarkLetter {
                        required property int index
                        required property string modelData
                        objectName: "wordmark_letter_" + index
                        letter: modelData
                        letter_index: index
                    }
                }
            }
            Text {
                id: tagline
                objectName: "sign_in_tagline"
                visible: screen.shows_brand
                y: wordmark.y + wordmark.height
                width: screen.content_width
                height: implicitHeight
                text: "Your TV, on your computer"
                color: "#A9AED6"
                font.pointSize: TextSize.points(15 * Theme.scale)
                font.weight: 500
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.NoWrap
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            BoxShadow {
                x: card.x
                y: card.y
                width: card.width
                height: card.height
                color: "#80000000"
                radius: 22
                offset_y: 24
                blur: 60
            }
            Rectangle {
                id: card
                objectName: "sign_in_card"
                y: screen.shows_brand ? tagline.y + tagline.height + 26 : column.stack_top
                width: screen.content_width
                height: screen.card_height
                radius: 22
                color: Theme.panel
                border.width: 1
                border.color: Theme.panel_border
                Accessible.ignored: true

                Text {
                    id: heading
                    objectName: "sign_in_heading"
                    x: 30
                    y: 30
                    width: screen.inner_width
                    height: implicitHeight
                    text: "Sign in"
                    color: Theme.text
                    font.pointSize: TextSize.points(26 * Theme.scale)
                    font.weight: 700
                    font.letterSpacing: -0.5
                    wrapMode: Text.NoWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Text {
                    id: card_text
                    objectName: "sign_in_card_text"
                    x: 30
                    y: heading.y + heading.height + 6
                    width: screen.inner_width
                    height: implicitHeight
                    text: "Use the details your IPTV provider gave you. KORVANTE is a player: it brings no channels of its own."
                    color: Theme.text_muted
                    font.pointSize: TextSize.points(14 * Theme.scale)
                    wrapMode: Text.WordWrap
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                AddPlaylistForm {
                    id: form
                    objectName: "sign_in_form"
                    x: 30
                    y: 30 + screen.heading_height + 18
                    width: screen.inner_width
                    height: implicitHeight
                    // Both ways with the window: a tab writes the window's kind, and the window's kind
                    // (written by the settings form or a scripted step) shows here.
                    Binding on kind {
                        value: MainWindow.add_playlist_kind
                    }
                    onKindChanged: {
                        if (MainWindow.add_playlist_kind !== kind)
                            MainWindow.add_playlist_kind = kind;
                    }
                    busy: MainWindow.update_running
                    submit_label: "Sign in"
                    busy_label: "Signing in…"
                    compact: false
                    show_name: false
                    onSubmitted: (k, n, a, b, c, d) => MainWindow.invoke_add_playlist_submitted(k, n, a, b, c, d)
                    onFile_asked: name => MainWindow.invoke_choose_playlist_file(name)
                }
                Loader {
                    id: progress
                    objectName: "sign_in_progress"
                    // The sentence of a submission goes with its kind's fields; a running update shows on any.
                    active: MainWindow.update_status_text !== ""
                            && (MainWindow.update_running || form.sentence_is_this_kinds)
                    visible: active
                    x: 30
                    y: form.y + form.height + 18
                    width: screen.inner_width
                    height: item ? item.height : 0
                    sourceComponent: SignInUpdateProgress {
                        width: screen.inner_width
                    }
                }
                Loader {
                    id: note
                    objectName: "first_update_note"
                    active: MainWindow.update_running
                    visible: active
                    x: 30
                    y: (progress.active ? progress.y + progress.height : form.y + form.height) + 18
                    width: screen.inner_width
                    height: item ? item.height : 0
                    sourceComponent: FirstUpdateNote {
                        width: screen.inner_width
                    }
                }
            }
            Loader {
                id: offer
                objectName: "restore_offer"
                active: MainWindow.restore_file_path === ""
                visible: active
                y: card.y + card.height + 22
                width: screen.content_width
                height: item ? item.height : 0
                sourceComponent: MoveFromOtherComputer {
                    width: screen.content_width
                }
            }
            Loader {
                id: restore_card
                objectName: "restore_card"
                active: MainWindow.restore_file_path !== ""
                visible: active
                y: card.y + card.height + 22
                width: screen.content_width
                height: item ? item.height : 0
                sourceComponent: FirstRunRestoreDialog {
                    width: screen.content_width
                }
                // A file picked at the foot of a long form opens its card there: the card comes into view,
                // Restore and Cancel with it, and again once the file is read and its note makes it taller.
                onLoaded: Qt.callLater(screen.bring_into_view, restore_card)
                Connections {
                    target: MainWindow
                    function onRestore_password_note_changed() {
                        if (restore_card.item)
                            Qt.callLater(screen.bring_into_view, restore_card)
                    }
                }
            }
            Loader {
                id: message
                objectName: "sign_in_message"
                active: MainWindow.backup_status_text !== ""
                visible: active
                y: card.y + card.height + 22 + screen.restore_height
                width: screen.content_width
                height: item ? item.height : 0
                sourceComponent: SignInMessage {
                    width: screen.content_width
                }
            }
        }
    }
}
