#pragma once

#include <QObject>
#include <QQmlEngine>
#include <QString>

#include "note_list_model.h"

namespace voxaly {

/// The search of the notes list, made by the screen that shows the field: what is typed, and
/// the notes that match it, best first, a page at a time. The results follow the notes: a note
/// edited, added or deleted while a search shows is searched for again once it is stored.
class NoteSearch : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    /// @brief What the user typed; the search runs on every change.
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    /// @brief True while the query holds a word to look for; the list then shows `results`.
    Q_PROPERTY(bool active READ active NOTIFY activeChanged)
    /// @brief The matching notes, best first, their words marked (`titleMarkup`, `excerptMarkup`).
    Q_PROPERTY(voxaly::NoteListModel *results READ results CONSTANT)
    /// @brief True until the results of the current query are in.
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
    /// @brief True when the notes could not be searched.
    Q_PROPERTY(bool failed READ failed NOTIFY failedChanged)
public:
    /// How many results a page holds.
    static constexpr int kPageSize = 50;

    explicit NoteSearch(QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool active() const { return m_active; }
    NoteListModel *results() { return &m_results; }
    bool busy() const { return m_busy; }
    bool failed() const { return m_failed; }

    /// @brief Forgets the query; the list shows every note again.
    Q_INVOKABLE void clear();
    /// @brief Asks for the next page, when the last one was full.
    Q_INVOKABLE void loadMore();

Q_SIGNALS:
    void queryChanged();
    void activeChanged();
    void busyChanged();
    void failedChanged();

private:
    QCoro::Task<> run();
    void searchAgain();
    void schedule();
    void setBusy(bool busy);
    void setFailed(bool failed);

    QString m_query;
    NoteListModel m_results;
    int m_limit = kPageSize;
    quint64 m_generation = 0;
    bool m_active = false;
    bool m_busy = false;
    bool m_failed = false;
    /// The last results missed changes still queued: search again once the store has them.
    bool m_behind = false;
    /// A search runs; another change of the notes asks for one more after it.
    bool m_running = false;
    bool m_again = false;
};

} // namespace voxaly
