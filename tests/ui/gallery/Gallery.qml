import QtQuick
import Korvante

// A test fixture: every shared component once, on the window background.
Item {
    width: 1200
    height: 1000

    Column {
        x: 20
        y: 20
        spacing: 12
        Row {
            spacing: 24
            BrandLogo { size: 70; show_spot: true; show_cheeks: true }
            BrandLogo { size: 38 }
            BusyLogo { size: 96; spot_color: "#1FFFFFFF" }
            BusyLogo { size: 48; animate: false }
            PulseDot { width: 8; height: 8 }
            LiveBadge {}
            LiveBadge { text: "PAUSED"; show_dot: false }
            AdBadge {}
            ProfileAvatar { size: 56; profile: gallery_profile }
        }
        Row {
            spacing: 24
            Column {
                spacing: 0
                Repeater {
                    model: gallery_rows
                    ChannelEntry {
                        required property var modelData
                        width: 380
                        row: modelData
                        reorderable: true
                    }
                }
                SponsoredChannelEntry { width: 380 }
            }
            Column {
                spacing: 8
                Repeater {
                    model: gallery_entries
                    ListEntry {
                        required property var modelData
                        width: 220
                        entry: modelData
                    }
                }
                SearchField { placeholder: "Find a channel" }
                ImageCaptionBlock { width: 260; info: gallery_caption }
                ChoiceRow {
                    width: 320
                    title: "Text size"
                    options: ["Small", "Normal", "Large"]
                    selected: 1
                }
                Row {
                    spacing: 12
                    ExternalLinkIcon {}
                    ExternalLinkIcon { width: 24; height: 24; color: "#F2F2F0" }
                    SponsoredImage { width: 82; height: 46.125; border_radius: 10 }
                }
            }
            Item {
                width: 150
                height: 280
                PosterTile { card: gallery_card; sponsored: true }
            }
        }
        GuideLine { width: 1100; row: gallery_guide_row; now_position: 0.42; dim_past: true }
        Row {
            spacing: 16
            ResultRow { row: gallery_channel_result }
            LiveResultTile { card: gallery_guide_result }
            Column {
                spacing: 8
                TextField { width: 300; label: "Server address"; placeholder: "http://example.org:8080" }
                TextField { width: 300; label: "Password"; text: "secret"; secret: true }
            }
            Column {
                spacing: 8
                PanelHeading { width: 200; text: "SOUND" }
                DetailRow { width: 300; height: implicitHeight; label: "Starring"; value: "First Actor, Second Actor" }
                Row {
                    spacing: 8
                    PlaylistKindTab { kind_id: "xtream"; form_kind: "xtream"; label: "Xtream Codes" }
                    PlaylistKindTab { kind_id: "m3u"; form_kind: "xtream"; label: "M3U link" }
                    PlaylistFormCancelButton {}
                }
            }
        }
        Row {
            spacing: 16
            RecordingRowPlayButton { playable: true; y: 0 }
            RecordingRowStopButton { state_text: "RECORDING"; y: 0 }
            PlaylistRowButton { label: "Options"; y: 0 }
            ProfileCardEditButton { y: 0 }
            Item {
                width: 156
                height: 140
                ProfileTileCircle { profile: gallery_profile; hovered: true }
            }
            Item {
                width: 156
                height: 140
                ProfileTileCircle { add_tile: true }
            }
            Rectangle {
                width: 360
                height: 72
                radius: 16
                color: "#CC0B0B0D"
                Row {
                    x: 14
                    y: 14
                    spacing: 12
                    AdOverlayVisitPill {}
                    AdOverlaySkipPill {}
                }
            }
            Item {
                width: 300
                height: 140
                clip: true
                PageBackdrop { width: 300; height: 200; y: -60; tint: "#664664EB" }
            }
        }
    }
}
