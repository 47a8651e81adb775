#pragma once

#include <QObject>

namespace voxaly {

/// A long-lived controller kept in the ControllerRegistry. onStart runs on the first lookup,
/// onStop when the registry releases it.
class Controller : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    ~Controller() override = default;

protected:
    friend class ControllerRegistry;
    virtual void onStart() {}
    virtual void onStop() {}
};

} // namespace voxaly
