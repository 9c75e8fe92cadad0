import QtQuick
import Korvante

// Series found: poster tiles; a click opens the series on the series page.
SearchResultSection {
    id: section
    place_name: "series"
    onItem_clicked: i => MainWindow.invoke_play_search_vod_result(i)
    rows: MainWindow.search_series_rows
    heading: MainWindow.search_series_heading
    advance: 166
    strip_height: 280
    item_delegate: Component {
        Item {
            id: item
            required property int index
            required property var row
            objectName: "series_item"
            x: index * 166
            width: 150
            height: 280
            PosterTile {
                card: item.row
                height: 280
                onClicked: section.open(item.index)
            }
        }
    }
}
