import QtQuick
import Korvante

// Programmes found in the TV guide: a click plays one on now, or opens a later one on the TV guide page with
// its actions (Record, Remind me).
SearchResultSection {
    id: section
    place_name: "guide"
    onItem_clicked: i => MainWindow.invoke_remind_search_programme(i)
    rows: MainWindow.search_guide_rows
    heading: MainWindow.search_guide_heading
    advance: 306
    strip_height: 124
    item_delegate: Component {
        Item {
            id: item
            required property int index
            required property var row
            objectName: "guide_item"
            x: index * 306
            width: 290
            height: 124
            LiveResultTile {
                card: item.row
                onClicked: section.open(item.index)
            }
        }
    }
}
