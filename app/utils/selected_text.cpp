#include "utils/selected_text.h"

#include <QClipboard>
#include <QCoroTimer>
#include <QGuiApplication>

#include <chrono>
#include <exception>

#include "core/logging.h"
#include "utils/common_method.h"

namespace voxaly {

namespace {
std::shared_ptr<QMimeData> copyOfClipboard()
{
    auto copy = std::make_shared<QMimeData>();
    if (const QMimeData *current = QGuiApplication::clipboard()->mimeData()) {
        for (const QString &format : current->formats())
            copy->setData(format, current->data(format));
    }
    return copy;
}

void putBack(const std::shared_ptr<QMimeData> &saved)
{
    if (!saved)
        return;
    auto *data = new QMimeData;
    for (const QString &format : saved->formats())
        data->setData(format, saved->data(format));
    QGuiApplication::clipboard()->setMimeData(data);
}
} // namespace

QCoro::Task<SelectedText> SelectedText::capture()
{
    SelectedText selection;
    try {
        selection.m_previous = copyOfClipboard();
        // Without this an application that copies nothing (no selection, or copying not
        // allowed) would leave the old content to be sent as if it had been selected.
        QGuiApplication::clipboard()->clear();
        co_await CommonMethod::_simulateCopyCommand();
        co_await QCoro::sleepFor(std::chrono::milliseconds(200));
        selection.text = QGuiApplication::clipboard()->text();
    } catch (const std::exception &e) {
        qCWarning(lcCore).noquote() << "ClipboardUtils: Failed to get selected text:" << e.what();
        selection.text.clear();
    }
    if (selection.text.isEmpty()) {
        putBack(selection.m_previous);
        selection.m_previous.reset();
    }
    co_return selection;
}

void SelectedText::restoreIfUnchanged() const
{
    if (m_previous && QGuiApplication::clipboard()->text() == text)
        putBack(m_previous);
}

} // namespace voxaly
