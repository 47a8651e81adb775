// The session token read straight from the Secret Service gives what QtKeychain's own read
// gives: the text QtKeychain stored, or the certainty that nothing is stored; whatever only
// QtKeychain can tell (a locked keyring, an item of its other kinds, a KDE desktop, where it
// keeps its items in KWallet) is left to it, and the secure store's answer stays QtKeychain's.
//
// Runs against the session's real Secret Service (gnome-keyring), inside scripts/with-testenv.sh.

#include <QtTest>

#include <QCoroTask>
#include <qt6keychain/keychain.h>

#include "secret_service_items.h"
#include "secret_service_keyring.h"
#include "secure_store.h"
#include "signal_wait.h"

using namespace voxaly;
using namespace Qt::StringLiterals;
using Outcome = SecretTextLookup::Outcome;

namespace {
// The secure store's own service name, as QtKeychain files the program's items.
const QString kService = u"Voxaly Desktop Companion"_s;
const QString kKey = u"lookupTestToken"_s;

SecretTextLookup lookUp()
{
    return QCoro::waitFor(lookUpSecretText(kService, kKey));
}

/// What QtKeychain alone reads for the key.
SecureStore::ReadResult readThroughQtKeychain()
{
    QKeychain::ReadPasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(kKey);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    if (!finished.wait(10000))
        return {std::nullopt, false};
    if (job.error() == QKeychain::NoError)
        return {job.textData(), true};
    return {std::nullopt, job.error() == QKeychain::EntryNotFound};
}

bool storeBinary(const QByteArray &data)
{
    QKeychain::WritePasswordJob job(kService);
    job.setAutoDelete(false);
    job.setKey(kKey);
    job.setBinaryData(data);
    QSignalSpy finished(&job, &QKeychain::Job::finished);
    job.start();
    return finished.wait(10000) && job.error() == QKeychain::NoError;
}
} // namespace

class SecretTextLookupTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        QVERIFY(!test::SecretServiceKeyring::isDefaultCollectionLocked());
        QCoro::waitFor(SecureStore::remove(kKey));
        QCOMPARE(test::SecretServiceKeyring::itemCount({{u"server"_s, kService}, {u"user"_s, kKey}}), 0);
    }

    void cleanup()
    {
        for (const char *variable : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_SESSION_VERSION"})
            qunsetenv(variable);
        test::SecretServiceKeyring::allowPrompts();
        test::SecretServiceKeyring::unlockDefaultCollection();
        QCoro::waitFor(SecureStore::remove(kKey));
    }

    void textStoredByQtKeychain_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("a token") << u"tok-3f9a1c"_s;
        QTest::newRow("beyond ASCII") << u"jeton-\u00e9\u2713-\u65e5\u672c"_s;
        QTest::newRow("spaces and symbols") << u" a  b\t\"c\"; {d} "_s;
    }

    void textStoredByQtKeychain()
    {
        QFETCH(QString, text);
        QVERIFY(QCoro::waitFor(SecureStore::write(kKey, text)));
        const SecretTextLookup lookup = lookUp();
        QCOMPARE(lookup.outcome, Outcome::Found);
        QCOMPARE(lookup.text, text);
        QCOMPARE(readThroughQtKeychain().value, std::optional<QString>(text));
        const SecureStore::ReadResult read = QCoro::waitFor(SecureStore::read(kKey));
        QVERIFY(read.ok);
        QCOMPARE(read.value, std::optional<QString>(text));
    }

    void replacedTextIsTheNewOne()
    {
        QVERIFY(QCoro::waitFor(SecureStore::write(kKey, u"first"_s)));
        QVERIFY(QCoro::waitFor(SecureStore::write(kKey, u"second"_s)));
        QCOMPARE(lookUp().text, u"second"_s);
        QCOMPARE(QCoro::waitFor(SecureStore::read(kKey)).value, std::optional<QString>(u"second"_s));
    }

    void nothingStored()
    {
        QCOMPARE(lookUp().outcome, Outcome::NothingStored);
        const SecureStore::ReadResult read = QCoro::waitFor(SecureStore::read(kKey));
        QVERIFY(read.ok);
        QVERIFY(!read.value);
        QCOMPARE(readThroughQtKeychain().value, std::optional<QString>());
    }

    void binaryItemIsLeftToQtKeychain()
    {
        QVERIFY(storeBinary(QByteArray("\x01\x02 binary", 9)));
        QCOMPARE(lookUp().outcome, Outcome::AskQtKeychain);
        const SecureStore::ReadResult read = QCoro::waitFor(SecureStore::read(kKey));
        QCOMPARE(read.value, readThroughQtKeychain().value);
        QVERIFY(read.value);
    }

    void lockedKeyringIsLeftToQtKeychain()
    {
        QVERIFY(QCoro::waitFor(SecureStore::write(kKey, u"tok-locked"_s)));
        QVERIFY(test::SecretServiceKeyring::refusePrompts());
        QVERIFY(test::SecretServiceKeyring::lockDefaultCollection());
        QCOMPARE(lookUp().outcome, Outcome::AskQtKeychain);
        // Neither read unlocks anything or gives the locked text.
        QVERIFY(!QCoro::waitFor(SecureStore::read(kKey)).value);
        QVERIFY(test::SecretServiceKeyring::isDefaultCollectionLocked());
    }

    void kdeDesktopIsLeftToQtKeychain_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("current desktop") << QByteArray("XDG_CURRENT_DESKTOP") << QByteArray("KDE");
        QTest::newRow("session") << QByteArray("DESKTOP_SESSION") << QByteArray("kde");
        QTest::newRow("session version") << QByteArray("KDE_SESSION_VERSION") << QByteArray("5");
    }

    void kdeDesktopIsLeftToQtKeychain()
    {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        QVERIFY(QCoro::waitFor(SecureStore::write(kKey, u"tok-kde"_s)));
        qputenv(variable.constData(), value);
        QCOMPARE(lookUp().outcome, Outcome::AskQtKeychain);
        // QtKeychain, which here still uses the Secret Service, reads it.
        QCOMPARE(QCoro::waitFor(SecureStore::read(kKey)).value, std::optional<QString>(u"tok-kde"_s));
    }
};

QTEST_GUILESS_MAIN(SecretTextLookupTest)
#include "tst_secret_text_lookup.moc"
