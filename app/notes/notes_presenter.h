#pragma once

#include <QObject>

namespace voxaly {

class SettingsController;
class TakeOutController;

/// Shows what the profile and format catalogue report (the sign-out confirmation, the notice
/// for an answer that could not be read) and what came of an export, a backup or a restore. The application
/// makes one beside its root view.
class NotesPresenter : public QObject
{
    Q_OBJECT
public:
    explicit NotesPresenter(QObject *parent = nullptr);

private:
    void attach(SettingsController *settings);
    void attach(TakeOutController *takeOut);
    static void confirmSignOut(SettingsController *settings);
};

} // namespace voxaly
