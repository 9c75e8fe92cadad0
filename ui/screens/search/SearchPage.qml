import QtQuick
import Korvante

// The search page: the query field on top, and below it a scrolling column with the recent searches and
// the help text while the query is empty, else the result sections and the status line. The page holds
// no results: it shows and reports what the window's properties and callbacks carry.
Rectangle {
    id: page
    objectName: "search_page"
    color: Theme.background
    Accessible.ignored: true

    readonly property string query: input.text
    readonly property bool query_empty: query === ""
    readonly property real column_width: Math.max(0, width - 50)

    function count_of(rows) { return rows ? rows.rowCount() : 0; }
    function clear_query() {
        MainWindow.search_query_text = "";
        MainWindow.invoke_search_text_changed("");
    }

    // Gives the query field the keyboard focus, so the user can type at once.
    function take_keys() { input.forceActiveFocus(); }

    Component.onCompleted: take_keys()

    // A press on an empty part of the page lands here and does nothing.
    Item {
        objectName: "page_touch_area"
        anchors.fill: parent
        TapHandler {}
    }
    PageBackdrop {
        objectName: "search_backdrop"
        x: page.width - 900
        y: -300
        width: 1300
        height: 900
        tint: Qt.rgba(MainWindow.channel_tint.r, MainWindow.channel_tint.g, MainWindow.channel_tint.b,
                      MainWindow.channel_tint.a * 0.6)
    }

    Item {
        id: top_row
        objectName: "top_row"
        x: 14
        y: 36
        width: page.column_width
        height: 60

        Rectangle {
            id: box
            objectName: "query_box"
            readonly property real min_width: 22 + 22 + 12 + (clear_loader.active ? 12 + 40 : 0) + 10
            width: Math.max(min_width, Math.min(760, top_row.width - (busy_loader.active ? busy_loader.width + 16 : 0)))
            height: 60
            radius: 30
            border.width: 1
            color: input.activeFocus ? Theme.button_fill : Theme.row_fill
            border.color: input.activeFocus ? "#59FFFFFF" : Theme.panel_border
            Behavior on color {
                enabled: Theme.animations
                ColorAnimation {
                    duration: 180
                    easing.type: Easing.Linear
                }
            }
            Behavior on border.color {
                enabled: Theme.animations
                ColorAnimation {
                    duration: 180
                    easing.type: Easing.Linear
                }
            }

            StrokeIcon {
                objectName: "magnifier"
                x: 22
                y: 19
                width: 22
                height: 22
                path: "M18 11A7 7 0 1 1 4 11A7 7 0 1 1 18 11ZM16.5 16.5L21 21"
            }
            Item {
                id: input_area
                objectName: "input_area"
                x: 22 + 22 + 12
                y: 0
                width: Math.max(0, box.width - x - 10 - (clear_loader.active ? 40 + 12 : 0))
                height: 60

                TextInput {
                    id: input
                    objectName: "query_input"
                    x: 0
                    y: (60 - height) / 2
                    width: input_area.width
                    height: implicitHeight
                    clip: true
                    text: MainWindow.search_query_text
                    font.pointSize: TextSize.points(18 * Theme.scale)
                    font.weight: 500
                    color: Theme.text
                    horizontalAlignment: TextInput.AlignLeft
                    cursorDelegate: Rectangle {
                        width: 1
                        color: Theme.text
                        visible: input.cursorVisible
                    }
                    onTextEdited: {
                        MainWindow.search_query_text = text;
                        MainWindow.invoke_search_text_changed(text);
                    }
                    onAccepted: MainWindow.invoke_search_query_check()
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Escape) {
                            event.accepted = true;
                            page.clear_query();
                        }
                    }
                    Accessible.role: Accessible.EditableText
                    Accessible.name: "Search"
                }
                Loader {
                    objectName: "placeholder"
                    active: page.query_empty
                    visible: active
                    x: 0
                    y: item ? (60 - item.height) / 2 : 0
                    sourceComponent: SearchPlaceholder {}
                }
            }
            Loader {
                id: clear_loader
                objectName: "clear_button"
                active: !page.query_empty
                visible: active
                x: box.width - 10 - 40
                y: 10
                sourceComponent: SearchClearButton {
                    onClicked: {
                        page.clear_query();
                        input.forceActiveFocus();
                    }
                }
            }
        }
        Loader {
            id: busy_loader
            objectName: "busy_note"
            active: MainWindow.search_busy
            visible: active
            x: box.width + 16
            y: 0
            width: item ? item.implicitWidth : 0
            height: 60
            sourceComponent: SearchBusyNote {}
        }
    }

    Flickable {
        id: scroll
        objectName: "result_scroll"
        x: 14
        y: 36 + 60 + 26
        width: page.column_width
        height: Math.max(0, page.height - y)
        clip: true
        contentWidth: width
        contentHeight: column.height
        boundsBehavior: Flickable.StopAtBounds

        Column {
            id: column
            objectName: "result_column"
            width: scroll.width
            spacing: 30
            bottomPadding: 32

            Loader {
                objectName: "recent_searches"
                active: page.query_empty && page.count_of(MainWindow.recent_search_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchRecentList {}
            }
            Loader {
                objectName: "help_note"
                active: page.query_empty
                visible: active
                width: column.width
                sourceComponent: SearchHelpNote {}
            }
            Loader {
                objectName: "channel_section"
                active: !page.query_empty && page.count_of(MainWindow.search_channel_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchChannelSection {}
            }
            Loader {
                objectName: "guide_section"
                active: !page.query_empty && page.count_of(MainWindow.search_guide_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchGuideSection {}
            }
            Loader {
                objectName: "film_section"
                active: !page.query_empty && page.count_of(MainWindow.search_film_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchFilmSection {}
            }
            Loader {
                objectName: "series_section"
                active: !page.query_empty && page.count_of(MainWindow.search_series_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchSeriesSection {}
            }
            Loader {
                objectName: "message_note"
                active: !page.query_empty && MainWindow.search_status_text !== ""
                visible: active
                width: column.width
                sourceComponent: SearchMessageNote {}
            }
        }
    }
}
