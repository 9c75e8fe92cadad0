import QtQuick
import Korvante

// The selected title's actions, packed from the left 8 px apart: My list, Trailer while there is a
// trailer, then Download for a film or Follow for a series; a narrow column takes them on another row.
Flow {
    id: bar
    readonly property bool in_list: MainWindow.vod_detail_in_my_list
    readonly property bool series: MainWindow.vod_detail_is_series
    readonly property bool following: MainWindow.vod_detail_following

    height: Math.max(implicitHeight, 44)
    spacing: 8
    Accessible.ignored: true

    VodActionPill {
        objectName: "my_list_pill"
        icon: bar.in_list ? "M5 12l5 5L20 7" : "M12 5v14M5 12h14"
        label: bar.in_list ? "In My list" : "My list"
        onClicked: MainWindow.invoke_my_list_clicked()
    }
    Loader {
        objectName: "trailer_pill"
        active: MainWindow.vod_trailer_key !== ""
        visible: active
        sourceComponent: VodActionPill {
            icon: "M4 6h16v12H4zM10 9.5v5l4-2.5z"
            label: "Trailer"
            onClicked: MainWindow.invoke_play_trailer()
        }
    }
    Loader {
        objectName: "download_pill"
        active: !bar.series
        visible: active
        sourceComponent: VodActionPill {
            icon: "M12 4v11M7 10l5 5 5-5M5 20h14"
            label: MainWindow.vod_download_label
            onClicked: MainWindow.invoke_download_film()
        }
    }
    Loader {
        objectName: "follow_pill"
        active: bar.series
        visible: active
        sourceComponent: VodActionPill {
            icon: bar.following ? "M5 12l5 5L20 7" : "M6 9a6 6 0 0 1 12 0c0 6 3 8 3 8H3s3-2 3-8M10 20a2 2 0 0 0 4 0"
            label: bar.following ? "Following" : "Follow"
            onClicked: MainWindow.invoke_toggle_follow_series()
        }
    }

    // The bar's pill: the shared action pill at 44 px with the 14-px caption.
    component VodActionPill: ActionPill {
        activeFocusOnTab: true
        height: 44
        caption_size: 14
    }
}
