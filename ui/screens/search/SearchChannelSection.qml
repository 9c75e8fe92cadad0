import QtQuick
import Korvante

// Channels found: logo cards; a click plays the channel.
SearchResultSection {
    id: section
    place_name: "channels"
    onItem_clicked: i => MainWindow.invoke_open_search_channel(i)
    rows: MainWindow.search_channel_rows
    heading: MainWindow.search_channels_heading
    advance: 216
    strip_height: 170
    item_delegate: Component {
        Item {
            id: item
            required property int index
            required property var row
            objectName: "channel_item"
            x: index * 216
            width: 200
            height: 170
            ResultRow {
                row: item.row
                onClicked: section.open(item.index)
            }
        }
    }
}
