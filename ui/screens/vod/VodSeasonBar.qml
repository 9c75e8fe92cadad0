import QtQuick
import Korvante

// The season chips of the selected series, packed from the left; the season shown is in the accent.
Row {
    id: bar

    height: 36
    spacing: 8
    Accessible.ignored: true

    Repeater {
        model: MainWindow.vod_season_rows
        delegate: ChoiceChip {
            required property int index
            required property var row
            objectName: "season_chip_" + index
            height: 36
            radius: 18
            label: row.label
            selected: index === MainWindow.vod_season_index
            onClicked: MainWindow.invoke_choose_season(index)
        }
    }
}
