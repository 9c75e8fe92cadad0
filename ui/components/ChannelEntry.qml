import QtQuick
import Korvante

// One entry of the live channel list: a rounded card with number, logo tile, name and programme, time
// left, lock and favourite marks, and the channel menu. The channel tuned last is lifted: accent card,
// 1.5 % larger, with a shadow.
Item {
    id: entry_item
    property channelRow row
    property bool show_number: true
    property bool show_logo: true
    property bool reorderable: false
    signal clicked
    signal double_clicked
    signal menu_action(string action)

    readonly property bool current: row.playing
    readonly property bool hovered: hover.hovered
    readonly property color name_color: current ? Theme.accent_text : Theme.text
    readonly property color secondary_color: current
        ? Qt.rgba(Theme.accent_text.r, Theme.accent_text.g, Theme.accent_text.b, Theme.accent_text.a * 0.6)
        : Theme.text_muted
    readonly property real card_width: width - 12
    // In a narrow finder the time left gives its 98 px to the channel's name.
    readonly property bool time_left_shown: row.has_programme && card_width >= 360

    // Row layout over the card: number, logo, text column, time left, padlock, heart.
    readonly property var cells: BoxLayout.solve([
        show_number ? { min: 26, max: 26, preferred: number_loader.item ? number_loader.item.implicitWidth : 0 } : null,
        show_logo ? { min: 42, max: 42, preferred: 0 } : null,
        { min: 0, preferred: d.first_line_preferred },
        time_left_shown ? { min: 98, max: 98, preferred: 98 } : null,
        row.locked ? { min: 17, max: 17, preferred: 0 } : null,
        row.favourite ? { min: 17, max: 17, preferred: 0 } : null
    ], card_width, 14, 12, 16, 0)

    x: 0
    height: 72
    Accessible.ignored: true

    QtObject {
        id: d
        readonly property bool has_dot: entry_item.row.selected
        readonly property bool has_now_line: entry_item.row.subtitle !== ""
        readonly property real first_line_height: name.implicitHeight
        readonly property real first_line_preferred: (has_dot ? 6 + 8 : 0) + name.implicitWidth
        readonly property real now_line_height: now_loader.item ? now_loader.item.implicitHeight : 0
        readonly property real block_height: first_line_height + (has_now_line ? 4 + now_line_height : 0)
        readonly property real first_line_y: (68 - block_height) / 2
    }

    Item {
        id: lift
        objectName: "scale_transform"
        x: 6
        y: 2
        width: entry_item.card_width
        height: 68
        property real lift_scale: entry_item.current ? 1.015 : 1.0
        Behavior on lift_scale {
            enabled: Theme.animations
            NumberAnimation {
                duration: 350
                easing.type: Easing.BezierSpline
                easing.bezierCurve: Motion.lift_curve
            }
        }
        transform: Scale {
            origin.x: entry_item.card_width / 2
            origin.y: 34
            xScale: lift.lift_scale
            yScale: lift.lift_scale
        }

        BoxShadow {
            objectName: "shadow"
            width: entry_item.card_width
            height: 68
            radius: 14
            offset_y: 18
            blur: 40
            spread: -18
            color: entry_item.current ? "#E6000000" : "transparent"
        }
        Rectangle {
            id: card
            objectName: "card"
            width: entry_item.card_width
            height: 68
            radius: 14
            color: entry_item.current ? Theme.accent : (entry_item.hovered ? Theme.row_fill : "#00FFFFFF")
            Behavior on color {
                enabled: Theme.animations
                ColorAnimation {
                    duration: 300
                    easing.type: Easing.Linear
                }
            }

            ContextMenuArea {
                objectName: "menu_area"
                anchors.fill: parent
                entries: function () {
                    const list = [
                        { title: "Play", action: "play" },
                        { title: "Play full screen", action: "full" },
                        { title: "Watch in Multiview", action: "multiview" },
                        { separator: true },
                        { title: () => entry_item.row.favourite ? "Remove from favourites" : "Add to favourites",
                          action: "favourite" }
                    ];
                    if (entry_item.reorderable)
                        list.push({ title: "Move up", action: "up" });
                    if (entry_item.reorderable)
                        list.push({ title: "Move down", action: "down" });
                    list.push({ separator: true },
                              { title: () => entry_item.row.locked ? "Unlock this channel" : "Lock this channel",
                                action: "lock" },
                              { title: "Hide this channel", action: "hide" },
                              { title: "Match to a guide channel…", action: "match" },
                              { title: "Custom recording…", action: "custom" },
                              { separator: true },
                              { title: "Open in another player", action: "external" });
                    return list;
                }
                onChosen: action => entry_item.menu_action(action)

                Item {
                    objectName: "touch_area"
                    anchors.fill: parent
                    TapHandler {
                        onTapped: entry_item.clicked()
                        onDoubleTapped: entry_item.double_clicked()
                    }
                    HoverHandler {
                        id: hover
                        cursorShape: Qt.PointingHandCursor
                    }
                }
            }

            Loader {
                id: number_loader
                objectName: "number_label"
                active: entry_item.show_number
                visible: active
                x: entry_item.cells[0]
                sourceComponent: ChannelNumberLabel {
                    row: entry_item.row
                    secondary_color: entry_item.secondary_color
                }
            }
            Loader {
                objectName: "logo_tile"
                active: entry_item.show_logo
                visible: active
                x: entry_item.cells[2]
                y: 13
                sourceComponent: ChannelLogoTile {
                    y: 0
                    row: entry_item.row
                }
            }
            Item {
                id: text_column
                objectName: "text_column"
                x: entry_item.cells[4]
                y: 0
                width: entry_item.cells[5]
                height: 68

                Item {
                    objectName: "first_line"
                    x: 0
                    y: d.first_line_y
                    width: text_column.width
                    height: d.first_line_height
                    Loader {
                        objectName: "playing_dot"
                        active: d.has_dot
                        visible: active
                        x: 0
                        y: (d.first_line_height - 6) / 2
                        sourceComponent: ChannelPlayingDot {
                            row_current: entry_item.current
                        }
                    }
                    Text {
                        id: name
                        objectName: "name"
                        x: d.has_dot ? 14 : 0
                        y: 0
                        width: Math.max(0, text_column.width - x)
                        height: d.first_line_height
                        text: entry_item.row.name
                        textFormat: Text.PlainText
                        font.pointSize: TextSize.points(15 * Theme.scale)
                        font.weight: 700
                        color: entry_item.name_color
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        verticalAlignment: Text.AlignVCenter
                        Accessible.role: Accessible.StaticText
                        Accessible.name: entry_item.row.name
                    }
                }
                Loader {
                    id: now_loader
                    objectName: "now_line"
                    active: d.has_now_line
                    visible: active
                    x: 0
                    y: d.first_line_y + d.first_line_height + 4
                    width: text_column.width
                    sourceComponent: ChannelNowLine {
                        row: entry_item.row
                        secondary_color: entry_item.secondary_color
                    }
                }
            }
            Loader {
                objectName: "time_left"
                active: entry_item.time_left_shown
                visible: active
                x: entry_item.cells[6]
                sourceComponent: ChannelTimeLeft {
                    row: entry_item.row
                    name_color: entry_item.name_color
                    secondary_color: entry_item.secondary_color
                }
            }
            Loader {
                objectName: "lock_icon"
                active: entry_item.row.locked
                visible: active
                x: entry_item.cells[8]
                y: 25.5
                sourceComponent: ChannelLockIcon {
                    y: 0
                    secondary_color: entry_item.secondary_color
                }
            }
            Loader {
                objectName: "favourite_icon"
                active: entry_item.row.favourite
                visible: active
                x: entry_item.cells[10]
                y: 25.5
                sourceComponent: ChannelFavouriteIcon {
                    y: 0
                    row_current: entry_item.current
                }
            }
        }
    }
}
