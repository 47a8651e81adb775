import QtQuick
import QtQuick.Layouts
import Voxaly
import "../../utils"

// The landing screen of a signed-out user.
Item {
    id: root
    objectName: "LandPage"
    property int routeId
    property var args
    BaseBackgroundWidget {
        anchors.fill: parent
    }
}
