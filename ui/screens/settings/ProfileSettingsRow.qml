import QtQuick
import Korvante

// One row of `profile_rows`: its card, whose two actions go to the window with the row's index.
ProfileCard {
    required property int index
    required property var row

    profile: row
    onEdit_clicked: MainWindow.invoke_edit_profile(index)
    onDelete_clicked: MainWindow.invoke_delete_profile_clicked(index)
}
