#pragma once

#include <QObject>

namespace voxaly {

class SettingsController;

/// Shows what the profile and format catalogue report: the sign-out confirmation and the notice
/// for an answer that could not be read. The application makes one beside its root view.
class NotesPresenter : public QObject
{
    Q_OBJECT
public:
    explicit NotesPresenter(QObject *parent = nullptr);

private:
    void attach(SettingsController *settings);
    static void confirmSignOut(SettingsController *settings);
};

} // namespace voxaly
