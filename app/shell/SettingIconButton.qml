import Voxaly
import Voxaly.Shell

// A round icon button of the settings bar, with its tooltip.
IconButton {
    implicitWidth: 40
    implicitHeight: 40
}
