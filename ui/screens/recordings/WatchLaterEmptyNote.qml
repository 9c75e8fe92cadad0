import QtQuick
import Korvante

PageHint {
    text: "Programmes you keep from the TV guide (Watch later) show here, to play from the channel's archive."
}
