#include <QtTest>

#include <QCoroTask>

#include "preference_store.h"
#include "preferences_util.h"
#include "secure_store.h"
#include "storage.h"
#include "voxaly_desktop_app.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

// Runs against the session's real Secret Service (gnome-keyring) and SQLite file.
class InitialPageTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QCoro::waitFor(SecureStore::remove(PreferencesUtil::kUserToken));
        PreferenceStore::remove(PreferencesUtil::kUserToken);
    }

    void choice_data()
    {
        QTest::addColumn<QVariant>("secureToken");
        QTest::addColumn<QVariant>("legacyToken");
        QTest::addColumn<QString>("expected");
        QTest::newRow("no token") << QVariant() << QVariant() << u"OnboardingScreen"_s;
        QTest::newRow("empty token") << QVariant(u""_s) << QVariant() << u"OnboardingScreen"_s;
        QTest::newRow("stored token") << QVariant(u"tok-123"_s) << QVariant() << u"MainHomeScreen"_s;
        QTest::newRow("legacy token") << QVariant() << QVariant(u"legacy-456"_s) << u"MainHomeScreen"_s;
    }

    void choice()
    {
        QFETCH(QVariant, secureToken);
        QFETCH(QVariant, legacyToken);
        QFETCH(QString, expected);
        if (secureToken.isValid())
            QVERIFY(QCoro::waitFor(SecureStore::write(PreferencesUtil::kUserToken, secureToken.toString())));
        if (legacyToken.isValid())
            QVERIFY(PreferenceStore::setString(PreferencesUtil::kUserToken, legacyToken.toString()));
        QCOMPARE(QCoro::waitFor(VoxalyDesktopApp::getInitialPage()), expected);
    }

    void legacyTokenMovesIntoTheSecureStore()
    {
        PreferenceStore::setString(PreferencesUtil::kUserToken, u"legacy-789"_s);
        QCOMPARE(QCoro::waitFor(PreferencesUtil::getUserToken()), std::optional<QString>(u"legacy-789"_s));
        QVERIFY(!PreferenceStore::contains(PreferencesUtil::kUserToken));
        QCOMPARE(QCoro::waitFor(SecureStore::read(PreferencesUtil::kUserToken)).value,
                 std::optional<QString>(u"legacy-789"_s));
        // And the clear-text copy is gone from the database file itself.
        Storage::close();
        QFile file(Storage::databasePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(!file.readAll().contains("legacy-789"));
    }
};

QTEST_GUILESS_MAIN(InitialPageTest)
#include "tst_initial_page.moc"
