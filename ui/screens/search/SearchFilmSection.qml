import QtQuick
import Korvante

// Films found: poster tiles; a click opens the film on the films page.
SearchResultSection {
    id: section
    place_name: "films"
    onItem_clicked: i => MainWindow.invoke_play_search_result(i)
    rows: MainWindow.search_film_rows
    heading: MainWindow.search_films_heading
    advance: 166
    strip_height: 280
    item_delegate: Component {
        Item {
            id: item
            required property int index
            required property var row
            objectName: "film_item"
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
