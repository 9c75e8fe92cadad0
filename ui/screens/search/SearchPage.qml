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

    // The keys go back to the result they were on when the page was left with one (a film opened from
    // it), else to the query field, so the user can type at once.
    function take_keys() {
        if (!page.restore_place())
            input.forceActiveFocus();
    }

    Component.onCompleted: take_keys()

    // In the results the keys move a mark over the sections' strips (the loaded ones, top to bottom).
    property int place_section: -1
    property int place_index: 0
    readonly property bool in_results: results_keys.activeFocus
    function sections() {
        return [channel_section.item, guide_section.item, film_section.item, series_section.item];
    }
    function section_at(i) {
        const all = page.sections();
        return i >= 0 && i < all.length && all[i] && all[i].count > 0 ? all[i] : null;
    }
    function mark(section_index, index) {
        const section = page.section_at(section_index);
        if (!section)
            return false;
        page.place_section = section_index;
        page.place_index = Math.max(0, Math.min(index, section.count - 1));
        section.show_item(page.place_index);
        // The page scrolls the least that shows the section's strip.
        const r = section.mapToItem(column, 0, 0, section.width, section.height);
        if (r.y + r.height > scroll.contentY + scroll.height)
            scroll.contentY = Math.min(r.y + r.height - scroll.height, Math.max(0, scroll.contentHeight - scroll.height));
        if (r.y < scroll.contentY)
            scroll.contentY = r.y;
        results_keys.forceActiveFocus();
        return true;
    }
    function enter_results() {
        for (let i = 0; i < 4; ++i) {
            if (page.mark(i, 0))
                return true;
        }
        return false;
    }
    function leave_results() {
        MainWindow.search_key_place = "";
        input.forceActiveFocus();
    }
    function restore_place() {
        const parts = MainWindow.search_key_place.split(":");
        if (page.query_empty || parts.length !== 2)
            return false;
        const names = ["channels", "guide", "films", "series"];
        return page.mark(names.indexOf(parts[0]), parseInt(parts[1]));
    }
    // The next section with results up or down, its item nearest the marked one's place on screen.
    function move_between(step) {
        const from = page.section_at(page.place_section);
        for (let i = page.place_section + step; i >= 0 && i < 4; i += step) {
            const to = page.section_at(i);
            if (!to)
                continue;
            const x = from ? page.place_index * from.advance + from.strip_offset : 0;
            return page.mark(i, Math.round((x - to.strip_offset) / to.advance));
        }
        return false;
    }
    function results_key(event) {
        const section = page.section_at(page.place_section);
        if (!section)
            return false;
        const forward = event.key === Qt.Key_Tab && !(event.modifiers & Qt.ShiftModifier);
        const back = event.key === Qt.Key_Backtab || (event.key === Qt.Key_Tab && !forward);
        if (event.key === Qt.Key_Right || forward)
            return page.mark(page.place_section, page.place_index + 1) || true;
        if (event.key === Qt.Key_Left || back)
            return page.mark(page.place_section, page.place_index - 1) || true;
        if (event.key === Qt.Key_Down)
            return page.move_between(1) || true;
        if (event.key === Qt.Key_Up) {
            if (!page.move_between(-1))
                page.leave_results();
            return true;
        }
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
            section.open(page.place_index);
            return true;
        }
        if (event.key === Qt.Key_Escape) {
            page.leave_results();
            return true;
        }
        return false;
    }

    // Has the keys while the mark is in the results.
    Item {
        id: results_keys
        objectName: "search_results_keys"
        Accessible.ignored: true
        Keys.onPressed: event => event.accepted = page.results_key(event)
    }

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
                        MainWindow.search_key_place = "";
                        MainWindow.search_query_text = text;
                        MainWindow.invoke_search_text_changed(text);
                    }
                    onAccepted: MainWindow.invoke_search_query_check()
                    Keys.onPressed: event => {
                        if (event.key === Qt.Key_Escape) {
                            event.accepted = true;
                            page.clear_query();
                        } else if (event.key === Qt.Key_Down || event.key === Qt.Key_Tab) {
                            event.accepted = page.enter_results();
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
                id: channel_section
                objectName: "channel_section"
                active: !page.query_empty && page.count_of(MainWindow.search_channel_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchChannelSection {
                    marked_index: page.in_results && page.place_section === 0 ? page.place_index : -1
                }
            }
            Loader {
                id: guide_section
                objectName: "guide_section"
                active: !page.query_empty && page.count_of(MainWindow.search_guide_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchGuideSection {
                    marked_index: page.in_results && page.place_section === 1 ? page.place_index : -1
                }
            }
            Loader {
                id: film_section
                objectName: "film_section"
                active: !page.query_empty && page.count_of(MainWindow.search_film_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchFilmSection {
                    marked_index: page.in_results && page.place_section === 2 ? page.place_index : -1
                }
            }
            Loader {
                id: series_section
                objectName: "series_section"
                active: !page.query_empty && page.count_of(MainWindow.search_series_rows) > 0
                visible: active
                width: column.width
                sourceComponent: SearchSeriesSection {
                    marked_index: page.in_results && page.place_section === 3 ? page.place_index : -1
                }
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
