#include <QtTest>

#include <QCoroTask>

#include "service_events.h"

using namespace voxaly;

class ServiceEventsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void questionWithNobodyToAskEndsAtOnce()
    {
        auto question = ServiceEvents::instance().askToOpenSettings(ServiceEvents::SettingsPage::Microphone);
        QVERIFY(question.isReady());
    }

    void questionWaitsForItsOwnAnswer()
    {
        QList<quint64> tickets;
        QMetaObject::Connection asked =
            connect(&ServiceEvents::instance(), &ServiceEvents::settingsQuestion, this,
                    [&tickets](ServiceEvents::SettingsPage, quint64 ticket) { tickets.append(ticket); });
        auto first = ServiceEvents::instance().askToOpenSettings(ServiceEvents::SettingsPage::Microphone);
        auto second = ServiceEvents::instance().askToOpenSettings(ServiceEvents::SettingsPage::Notifications);
        QCOMPARE(tickets.size(), 2);
        QVERIFY(tickets[0] != tickets[1]);

        // Answering the second question leaves the first one waiting.
        ServiceEvents::instance().answerSettingsQuestion(tickets[1]);
        QTRY_VERIFY(second.isReady());
        QVERIFY(!first.isReady());
        ServiceEvents::instance().answerSettingsQuestion(tickets[0]);
        QTRY_VERIFY(first.isReady());
        disconnect(asked);
    }
};

QTEST_GUILESS_MAIN(ServiceEventsTest)
#include "tst_service_events.moc"
