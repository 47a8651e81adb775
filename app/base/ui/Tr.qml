pragma Singleton
import QtQuick
import Voxaly

// Translation lookup for bindings: reading the revision makes them refresh when tables or
// the locale change.
QtObject {
    function t(key) {
        return AppTranslation.revision >= 0 ? AppTranslation.tr(key) : key
    }

    // The running desktop's own word for a key or place, in the current language: the copy
    // keys are Ctrl+C on Linux and Command+C on macOS.
    function w(key) {
        return AppTranslation.revision >= 0 ? PlatformWording.text(key) : key
    }
}
