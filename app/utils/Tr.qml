pragma Singleton
import QtQuick
import Voxaly

// Translation lookup for bindings: reading the revision makes them refresh when tables or
// the locale change.
QtObject {
    function t(key) {
        return AppTranslation.revision >= 0 ? AppTranslation.tr(key) : key
    }
}
