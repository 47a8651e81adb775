#include "file_chooser.h"

#include <QFileDialog>
#include <QStandardPaths>

#include <memory>

#include "delete_later.h"
#include "signal_wait.h"

using namespace Qt::StringLiterals;

namespace voxaly::FileChooser {

QCoro::Task<std::optional<QString>> choose(Mode mode, QString title, QString suggested, QString filter)
{
    const QString home = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // No parent: the window is a Qt Quick one, and the portal's dialog finds its own place.
    auto *dialog = new QFileDialog(nullptr, title, home, filter);
    QPointer<QFileDialog> guard(dialog);
    dialog->setObjectName(QString::fromLatin1(kObjectName));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    switch (mode) {
    case Mode::SaveFile:
        dialog->setAcceptMode(QFileDialog::AcceptSave);
        dialog->setFileMode(QFileDialog::AnyFile);
        if (!suggested.isEmpty())
            dialog->selectFile(suggested);
        break;
    case Mode::OpenFile:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::ExistingFile);
        break;
    case Mode::Folder:
        dialog->setAcceptMode(QFileDialog::AcceptOpen);
        dialog->setFileMode(QFileDialog::Directory);
        dialog->setOption(QFileDialog::ShowDirsOnly);
        break;
    }
    dialog->open();
    auto closing = nextSignal(dialog, &QDialog::finished);
    const bool closed = co_await closing;
    if (!guard)
        co_return std::nullopt;
    std::optional<QString> chosen;
    if (closed && dialog->result() == QDialog::Accepted && !dialog->selectedFiles().isEmpty())
        chosen = dialog->selectedFiles().constFirst();
    dialog->deleteLater();
    co_return chosen;
}

} // namespace voxaly::FileChooser
