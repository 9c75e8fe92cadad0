import QtQuick
import Korvante

PageHint {
    text: "Films and episodes you download (Download on a film, or right-click an episode) play here without the internet."
}
