import QtQuick
import QtQuick.Controls
import Korvante

// The films and series page: the category column, the poster column with its heading, find box and
// poster rows, and the detail column of the selected title, each part there only while it has
// something to show. One page serves both page ids; the texts that name films or series follow
// `current_page`.
Rectangle {
    id: page
    objectName: "vod_page"
    readonly property bool films: MainWindow.current_page === "films"
    readonly property bool selected: MainWindow.vod_detail_title !== ""
    readonly property var detail: MainWindow.vod_detail_record
    // A narrow page narrows the detail column (down to 360) and then the categories (down to 160), so that
    // the grid keeps room for a poster.
    readonly property real detail_width: Math.min(440, Math.max(360, width - 236 * Theme.scale - 200))
    readonly property real category_width: Math.min(236 * Theme.scale, Math.max(160, width - detail_width - 200))
    readonly property real poster_column_width: Math.max(0, width - category_width - detail_width)
    // The detail parts' width: the content less 12 px on the left and 28 on the right.
    readonly property real part_width: detail_content.width - 40

    function count_of(rows) { return rows ? rows.rowCount() : 0; }

    function within(item, ancestor) {
        for (let at = item; at; at = at.parent) {
            if (at === ancestor)
                return true;
        }
        return false;
    }
    // The keys go to the first control from the play block on (Play, or the first action), once it is there.
    function enter_details() {
        const first = play_part.nextItemInFocusChain(true);
        if (first && page.within(first, detail_content))
            first.forceActiveFocus(Qt.TabFocusReason);
    }

    // Escape from the details goes back to the poster grid; from the grid, the categories or the find box
    // it hands the keys back to the window, whose handler then has it (a title opened from Search goes
    // back to the results).
    Keys.onEscapePressed: event => {
        if (page.within(Window.activeFocusItem, detail_content) && poster_list.count > 0) {
            poster_list.forceActiveFocus(Qt.BacktabFocusReason);
            return;
        }
        MainWindow.focus_key_handler();
        MainWindow.invoke_key_pressed(event.key, event.text, event.modifiers);
    }

    color: Theme.background
    Accessible.ignored: true

    // Takes the presses nothing above takes, so they do not reach the live view underneath.
    Item {
        objectName: "vod_touch_area"
        anchors.fill: parent
        TapHandler {}
    }

    PageBackdrop {
        objectName: "vod_tint"
        x: page.width - 900
        y: -300
        width: 1300
        height: 900
        readonly property color base: MainWindow.channel_tint
        tint: Qt.rgba(base.r, base.g, base.b, base.a * 0.6)
    }

    // Category column.
    Item {
        id: categories
        objectName: "vod_category_column"
        x: 0
        width: page.category_width
        height: page.height
        readonly property real list_width: Math.max(50, page.category_width - 30)
        readonly property var cells: BoxLayout.solve([{ min: 32, max: 32, preferred: 32 },
                                                      { min: 50, max: BoxLayout.no_maximum, preferred: 50 }],
                                                     height, 2, 34, 12, 0)
        Accessible.ignored: true

        Text {
            objectName: "vod_categories_heading"
            x: 20
            y: categories.cells[0]
            width: page.category_width - 30
            height: 32
            text: "Categories"
            color: Theme.text_muted
            font.pointSize: TextSize.points(13 * Theme.scale)
            font.weight: 600
            verticalAlignment: Text.AlignVCenter
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        ListView {
            id: category_list
            objectName: "vod_category_list"
            x: 20
            y: categories.cells[2]
            width: categories.list_width
            height: categories.cells[3]
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: MainWindow.vod_category_rows
            // One Tab stop: Up and Down move the mark (the current entry), Return or Space chooses it.
            activeFocusOnTab: count > 0
            onActiveFocusChanged: {
                if (!activeFocus)
                    return;
                for (let i = 0; i < count; ++i) {
                    const entry = itemAtIndex(i);
                    if (entry && entry.entry.selected)
                        currentIndex = i;
                }
            }
            onCurrentIndexChanged: positionViewAtIndex(currentIndex, ListView.Contain)
            Keys.onPressed: event => {
                if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space) {
                    event.accepted = true;
                    MainWindow.invoke_vod_category_clicked(currentIndex);
                } else if (event.key === Qt.Key_Home || event.key === Qt.Key_End) {
                    event.accepted = true;
                    currentIndex = event.key === Qt.Key_Home ? 0 : count - 1;
                }
            }
            readonly property real row_width: Math.max(width - (category_strip.shown ? 14 : 0), 0)
            ScrollBar.vertical: ScrollStrip {
                id: category_strip
            }
            delegate: ListEntry {
                required property int index
                required property var row
                objectName: "vod_category_" + index
                width: category_list.row_width
                entry: row
                key_marked: category_list.activeFocus && index === category_list.currentIndex
                menu_enabled: false
                onClicked: MainWindow.invoke_vod_category_clicked(index)
            }
            // With the keys, named after the category marked (a screen reader hears it as Up and Down go).
            Accessible.role: Accessible.List
            Accessible.name: activeFocus && currentItem ? currentItem.entry.label : "Categories"
            Accessible.description: activeFocus && currentItem ? "Categories" : ""
        }
    }

    // Poster column.
    Item {
        id: posters
        objectName: "vod_poster_column"
        x: page.category_width
        width: page.poster_column_width
        height: page.height
        readonly property real inner_width: Math.max(50, width - 26)
        readonly property bool empty: poster_list.count === 0
        // Header at least 44, then the list and, while there are no rows, the note sharing what is left.
        readonly property real header_height: header_row.stacked ? grid_heading.implicitHeight + 8 + 44 : 44
        readonly property var cells: BoxLayout.solve([{ min: header_height, max: header_height, preferred: header_height, stretch: 0 },
                                                      { min: 50, max: BoxLayout.no_maximum, preferred: 50, stretch: 1 },
                                                      empty ? { min: 0, max: BoxLayout.no_maximum, preferred: 0, stretch: 1 } : null],
                                                     height, 14, 30, 0, 0)
        Accessible.ignored: true

        Item {
            id: header_row
            objectName: "vod_header_row"
            x: 10
            y: posters.cells[0]
            width: posters.width - 26
            height: posters.cells[1]
            // The find box gives way, down to 160, so that the heading shows whole in a narrow column; a
            // column too narrow for both puts it under the heading.
            readonly property bool stacked: width - 16 - 160 < grid_heading.implicitWidth
            readonly property real find_width: stacked ? Math.min(220, width)
                                                       : Math.max(160, Math.min(220, width - 16 - grid_heading.implicitWidth))
            Accessible.ignored: true
            Text {
                id: grid_heading
                objectName: "vod_grid_heading"
                x: 0
                width: parent.stacked ? parent.width : Math.max(0, parent.width - 16 - parent.find_width)
                height: parent.stacked ? implicitHeight : parent.height
                text: MainWindow.vod_grid_heading
                color: Theme.text
                font.pointSize: TextSize.points(36 * Theme.scale)
                font.weight: 700
                font.letterSpacing: -0.9
                verticalAlignment: Text.AlignBottom
                elide: Text.ElideRight
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            SearchField {
                objectName: "vod_find_box"
                x: parent.stacked ? 0 : Math.max(0, parent.width - parent.find_width)
                y: parent.stacked ? grid_heading.implicitHeight + 8 : 0
                width: parent.find_width
                height: 44
                takes_tab: true
                placeholder: page.films ? "Find a film" : "Find a series"
                text: MainWindow.vod_filter_text
                onEdited: text => {
                    MainWindow.vod_filter_text = text;
                    MainWindow.invoke_filter_vod(text);
                }
                // The window's key handler takes the keys again, so Ctrl+F and the other keys work.
                onFinished: MainWindow.focus_key_handler()
            }
        }
        // The list's clip, reaching 6 px left of and above the list: a card zoomed under the pointer in the
        // first column or row grows past the list's edge, and its ring and corners stay whole.
        Item {
            objectName: "vod_poster_clip"
            x: 10 - 6
            y: posters.cells[2] - 6
            width: posters.inner_width + 6
            height: posters.cells[3] + 6
            clip: true
            Accessible.ignored: true

            ListView {
                id: poster_list
                objectName: "vod_poster_list"
                x: 6
                y: 6
                width: posters.inner_width
                height: posters.cells[3]
                boundsBehavior: Flickable.StopAtBounds
                // Rows are built as they scroll into view, plus one screen's worth beyond.
                cacheBuffer: 0
                reuseItems: true
                model: MainWindow.vod_rows
                readonly property real row_width: Math.max(width - (poster_strip.shown ? 14 : 0), 0)
                // One Tab stop: the arrows move the mark over the posters (Left and Right go on to the
                // row before or after), Page Up and Down by a screen, Home and End to the first and the
                // last; Return or Space opens the marked title as a click does, and the details take the
                // keys. The mark's row is the current row; it starts on the selected title.
                property int key_column: 0
                function cards_in(row) {
                    positionViewAtIndex(row, ListView.Contain);
                    const item = itemAtIndex(row);
                    return item ? item.grid_row.cards.length : 0;
                }
                function mark(row, column) {
                    if (count === 0)
                        return;
                    row = Math.max(0, Math.min(count - 1, row));
                    currentIndex = row;
                    key_column = Math.max(0, Math.min(cards_in(row) - 1, column));
                    const item = itemAtIndex(row);
                    marked_title = item && key_column < item.grid_row.cards.length
                                   ? item.grid_row.cards[key_column].title : "";
                }
                // The title the keys mark, "" while the grid has no keys: a screen reader hears the grid take
                // the keys and, as the arrows go, the title marked, as the grid's name (its heading then
                // its description).
                property string marked_title: ""
                activeFocusOnTab: count > 0
                keyNavigationEnabled: false
                onActiveFocusChanged: {
                    if (!activeFocus) {
                        marked_title = "";
                        return;
                    }
                    for (let r = 0; r < count; ++r) {
                        const item = itemAtIndex(r);
                        const cards = item ? item.grid_row.cards : [];
                        for (let c = 0; c < cards.length; ++c) {
                            if (cards[c].selected) {
                                mark(r, c);
                                return;
                            }
                        }
                    }
                    mark(currentIndex, key_column);
                }
                Keys.onPressed: event => {
                    const row = currentIndex;
                    const screen = Math.max(1, Math.floor(height / 288));
                    switch (event.key) {
                    case Qt.Key_Left:
                        if (key_column > 0)
                            mark(row, key_column - 1);
                        else if (row > 0)
                            mark(row - 1, cards_in(row - 1) - 1);
                        break;
                    case Qt.Key_Right:
                        if (key_column + 1 < cards_in(row))
                            mark(row, key_column + 1);
                        else if (row + 1 < count)
                            mark(row + 1, 0);
                        break;
                    case Qt.Key_Up: mark(row - 1, key_column); break;
                    case Qt.Key_Down: mark(row + 1, key_column); break;
                    case Qt.Key_PageUp: mark(row - screen, key_column); break;
                    case Qt.Key_PageDown: mark(row + screen, key_column); break;
                    case Qt.Key_Home: mark(0, 0); break;
                    case Qt.Key_End: mark(count - 1, cards_in(count - 1) - 1); break;
                    case Qt.Key_Return:
                    case Qt.Key_Enter:
                    case Qt.Key_Space:
                        MainWindow.invoke_select_poster(row, key_column);
                        Qt.callLater(page.enter_details);
                        break;
                    default:
                        return;
                    }
                    event.accepted = true;
                }
                ScrollBar.vertical: ScrollStrip {
                    id: poster_strip
                }
                delegate: VodPosterRow {
                    required property int index
                    required property var row
                    objectName: "vod_poster_row_" + index
                    width: poster_list.row_width
                    grid_row: row
                    row_index: index
                    marked_column: poster_list.activeFocus && index === poster_list.currentIndex
                                   ? poster_list.key_column : -1
                }
                Accessible.role: Accessible.List
                Accessible.name: marked_title !== "" ? marked_title : MainWindow.vod_grid_heading
                Accessible.description: marked_title !== "" ? MainWindow.vod_grid_heading : ""
            }
        }
        Loader {
            objectName: "vod_empty_note"
            active: posters.empty
            visible: active
            x: 10
            y: active ? posters.cells[4] : 0
            width: posters.width - 26
            height: active ? posters.cells[5] : 0
            sourceComponent: Text {
                text: MainWindow.vod_page_status_text
                color: Theme.text_muted
                font.pointSize: TextSize.points(15 * Theme.scale)
                horizontalAlignment: Text.AlignHCenter
                maximumLineCount: 1
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    // The control of the details with the keys is kept in view.
    FocusFollower {
        view: detail_scroll
    }

    // Detail column.
    Flickable {
        id: detail_scroll
        objectName: "vod_detail_scroll"
        x: page.category_width + page.poster_column_width
        width: page.detail_width
        height: page.height
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        contentWidth: detail_content.width
        contentHeight: detail_content.height
        Accessible.ignored: true

        Item {
            id: detail_content
            objectName: "vod_detail_content"
            // At least 440; wider when a part's one-line minimum needs it.
            width: Math.max(page.detail_width, parts.widest + 40)
            height: parts.height + 50
            Accessible.ignored: true

            Column {
                id: parts
                objectName: "vod_detail_parts"
                x: 12
                y: 22
                width: page.part_width
                spacing: 16
                readonly property real widest: Math.max(status_part.item ? status_part.item.implicitWidth : 0,
                                                        seasons_part.item ? seasons_part.item.implicitWidth : 0,
                                                        actions_part.item ? actions_part.item.implicitWidth : 0,
                                                        play_part.item ? play_part.item.implicitWidth : 0)

                Loader {
                    objectName: "vod_pick_hint"
                    active: !page.selected
                    visible: active
                    width: parts.width
                    sourceComponent: Text {
                        text: page.films ? "Pick a film" : "Pick a series"
                        color: Theme.text_muted
                        font.pointSize: TextSize.points(15 * Theme.scale)
                        wrapMode: Text.NoWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Loader {
                    objectName: "vod_wide_header"
                    active: page.selected && page.detail.has_backdrop
                    visible: active
                    width: parts.width
                    sourceComponent: VodWideHeader {}
                }
                Loader {
                    objectName: "vod_poster_header"
                    active: page.selected && !page.detail.has_backdrop
                    visible: active
                    width: parts.width
                    sourceComponent: VodPosterHeader {}
                }
                Loader {
                    objectName: "vod_rating_block"
                    active: page.selected && (page.detail.rating !== "" || page.detail.age_rating !== "")
                    visible: active
                    width: parts.width
                    sourceComponent: VodRatingBlock {}
                }
                Loader {
                    id: play_part
                    objectName: "vod_play_block"
                    active: page.selected && MainWindow.vod_play_label !== ""
                    visible: active
                    width: parts.width
                    sourceComponent: VodPlayBlock {}
                }
                Loader {
                    id: actions_part
                    objectName: "vod_action_bar"
                    active: page.selected
                    visible: active
                    width: parts.width
                    sourceComponent: VodActionBar {}
                }
                Loader {
                    objectName: "vod_details_block"
                    active: page.selected && AdSlots.details_ad.present
                    visible: active
                    width: parts.width
                    sourceComponent: VodDetailsBlock {}
                }
                Loader {
                    objectName: "vod_story_loading"
                    active: page.selected && page.detail.details_loading
                    visible: active
                    width: parts.width
                    sourceComponent: Item {
                        height: 22 * 90 / 68
                        Accessible.ignored: true
                        BusyLogo {
                            objectName: "vod_story_logo"
                            x: 0
                            y: 0
                            size: 22
                            show_spot: false
                            show_cheeks: false
                        }
                        Text {
                            x: 32
                            width: implicitWidth
                            height: parent.height
                            text: "Getting the story and the cast…"
                            color: Theme.text_muted
                            font.pointSize: TextSize.points(13 * Theme.scale)
                            verticalAlignment: Text.AlignVCenter
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }
                Loader {
                    objectName: "vod_story"
                    active: page.detail.story !== ""
                    visible: active
                    width: parts.width
                    sourceComponent: Text {
                        text: page.detail.story
                        color: Theme.text_secondary
                        font.pointSize: TextSize.points(14 * Theme.scale)
                        wrapMode: Text.WordWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Loader {
                    objectName: "vod_credits_block"
                    active: page.selected && (page.detail.cast !== "" || page.detail.director !== ""
                                              || page.detail.country !== "" || page.detail.released !== "")
                    visible: active
                    width: parts.width
                    sourceComponent: VodCreditsBlock {}
                }
                Loader {
                    id: status_part
                    objectName: "vod_detail_status"
                    active: MainWindow.vod_detail_status !== ""
                    visible: active
                    width: parts.width
                    sourceComponent: Text {
                        text: MainWindow.vod_detail_status
                        color: Theme.text_muted
                        font.pointSize: TextSize.points(13 * Theme.scale)
                        wrapMode: Text.NoWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Loader {
                    id: seasons_part
                    objectName: "vod_season_bar"
                    active: page.count_of(MainWindow.vod_season_rows) >= 2
                    visible: active
                    width: parts.width
                    sourceComponent: VodSeasonBar {}
                }
                Repeater {
                    id: episodes
                    model: MainWindow.vod_episode_rows
                    delegate: VodEpisodeRow {
                        required property int index
                        required property var row
                        objectName: "vod_episode_" + index
                        width: parts.width
                        episode: row
                        onPlay_clicked: MainWindow.invoke_episode_play_clicked(index)
                        onDownload_clicked: MainWindow.invoke_download_episode(index)
                    }
                }
                Loader {
                    objectName: "vod_episode_hint"
                    active: episodes.count > 0
                    visible: active
                    width: parts.width
                    sourceComponent: Text {
                        text: "Right-click an episode to download it."
                        color: Theme.text_faint
                        font.pointSize: TextSize.points(12 * Theme.scale)
                        wrapMode: Text.NoWrap
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Loader {
                    objectName: "vod_similar_heading"
                    active: page.count_of(MainWindow.vod_similar_rows) > 0
                    visible: active
                    width: parts.width
                    sourceComponent: Text {
                        height: 40
                        text: "More like this"
                        color: Theme.text
                        font.pointSize: TextSize.points(18 * Theme.scale)
                        font.weight: 700
                        verticalAlignment: Text.AlignBottom
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
                Loader {
                    objectName: "vod_similar_strip"
                    active: page.count_of(MainWindow.vod_similar_rows) > 0
                    visible: active
                    width: parts.width
                    sourceComponent: VodSimilarStrip {}
                }
            }
        }
    }

}
