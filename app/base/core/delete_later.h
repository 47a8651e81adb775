#pragma once

#include <QObject>

namespace voxaly {

/// Deleter for a std::unique_ptr whose QObject may still have events on their way to it.
struct DeleteLater
{
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

} // namespace voxaly
