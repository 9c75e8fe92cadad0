import QtQuick
import Korvante

// The credits of the selected title: "Starring", "Director", "Country" and "Released", each row only
// while the provider gave it.
Column {
    id: block
    readonly property var detail: MainWindow.vod_detail_record

    topPadding: 4
    spacing: 10
    Accessible.ignored: true

    Repeater {
        model: [{ label: "Starring", field: "cast" }, { label: "Director", field: "director" },
                { label: "Country", field: "country" }, { label: "Released", field: "released" }]
        delegate: Loader {
            required property var modelData
            objectName: "credit_" + modelData.field
            active: block.detail[modelData.field] !== ""
            visible: active
            width: block.width
            sourceComponent: DetailRow {
                width: block.width
                label: modelData.label
                value: block.detail[modelData.field]
            }
        }
    }
}
