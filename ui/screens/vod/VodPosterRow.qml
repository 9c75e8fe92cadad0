import QtQuick
import Korvante

// One row of the poster grid: the row's cards as 150 x 280 tiles, 16 px apart from the left, and 8 px
// of room below. A click selects, a double click selects and plays.
Item {
    id: poster_row
    property posterGridRow grid_row
    property int row_index: 0
    // The card the grid's keys mark, -1 for none.
    property int marked_column: -1

    height: 288
    Accessible.ignored: true

    Repeater {
        model: poster_row.grid_row.cards
        delegate: PosterTile {
            required property int index
            required property var modelData
            objectName: "vod_poster_" + index
            x: 166 * index
            y: 0
            card: modelData
            key_marked: index === poster_row.marked_column
            sponsored: index === poster_row.grid_row.sponsored_column
            onClicked: MainWindow.invoke_select_poster(poster_row.row_index, index)
            onDouble_clicked: MainWindow.invoke_poster_play_clicked(poster_row.row_index, index)
        }
    }
}
