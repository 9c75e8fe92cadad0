import QtQuick
import Korvante

// How long a correct parental PIN keeps the program unlocked.
ChoiceRow {
    title: "After the PIN, stay unlocked for"
    options: ["Always ask", "10 min", "30 min", "1 hour", "2 hours", "Until restart"]
    selected: MainWindow.unlock_duration_index
    onChosen: index => MainWindow.invoke_choose_unlock_duration(index)
}
