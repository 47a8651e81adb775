#pragma once

#include <QJSEngine>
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

/// @p controller as a QML singleton's instance: QML reaches it but never deletes it.
template<class T> T *qmlSingleton(T *controller)
{
    QJSEngine::setObjectOwnership(controller, QJSEngine::CppOwnership);
    return controller;
}

} // namespace voxaly
