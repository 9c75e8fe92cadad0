import QtQuick
import Korvante

// The live view: rail, groups, channel finder and player column side by side (104, 236 × scale, F
// and P wide), each the full content height.
Item {
    id: live
    readonly property real panel_width: LiveLayout.panel_width(width)
    readonly property real finder_width: Math.max(width - 104 - 236 * Theme.scale - panel_width, 0)
    readonly property alias rail: rail
    readonly property alias finder: finder
    readonly property alias player: player
    // While a page stands right of the rail, the columns it covers are neither drawn nor read out.
    property bool columns_covered: false
    property alias rail_takes_tab: rail.takes_tab
    signal keys_back
    signal fullscreen_requested

    Accessible.ignored: true

    NavigationRail {
        id: rail
        objectName: "rail_column"
        x: 0
        height: live.height
        onKeys_back: live.keys_back()
    }
    // Only the rail takes input while another page covers the columns: a click on the page must not
    // reach a group, channel or button drawn under it.
    readonly property bool columns_usable: MainWindow.current_page === "live"

    GroupColumn {
        objectName: "group_column"
        x: 104
        visible: !live.columns_covered
        height: live.height
        enabled: live.columns_usable
        onRow_clicked: live.keys_back()
    }
    ChannelFinder {
        id: finder
        objectName: "finder_column"
        x: 104 + 236 * Theme.scale
        width: live.finder_width
        visible: !live.columns_covered
        height: live.height
        enabled: live.columns_usable
        onKeys_back: live.keys_back()
    }
    PlayerColumn {
        id: player
        objectName: "player_column"
        x: live.width - live.panel_width
        width: live.panel_width
        height: live.height
        visible: !live.columns_covered
        enabled: live.columns_usable
        onKeys_back: live.keys_back()
        onFullscreen_requested: live.fullscreen_requested()
    }
}
