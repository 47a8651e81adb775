#pragma once

#include <QMetaType>
#include <QQmlEngine>

namespace voxaly {

/// One microphone level sample.
class LevelSample
{
    Q_GADGET
    QML_VALUE_TYPE(levelSample)
    /// @brief The level in dBFS: 0 at full scale, negative below it, -160 for silence.
    Q_PROPERTY(double current MEMBER current)
public:
    LevelSample() = default;
    explicit LevelSample(double level) : current(level) {}
    double current = 0.0;

    friend bool operator==(const LevelSample &a, const LevelSample &b) { return a.current == b.current; }
    friend bool operator!=(const LevelSample &a, const LevelSample &b) { return !(a == b); }
};

} // namespace voxaly

Q_DECLARE_METATYPE(voxaly::LevelSample)
