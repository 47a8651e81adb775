// Which addresses outside images may come from: the address classes that count as this computer
// or a private network, and the URLs allowed with a development service on loopback and with
// a service on the internet.

#include <QHostAddress>
#include <QTest>

#include "image_address_policy.h"

using namespace Qt::StringLiterals;
using voxaly::ImageAddressPolicy;

// Three steps are tested: an address alone, a URL before its host is looked up, and a URL together
// with the address its host resolved to. The last is needed because a harmless-looking name can
// lead to this computer or a private network.
class ImageAddressPolicyTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void addressClasses_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("isPublic");
        QTest::newRow("public IPv4") << u"93.184.216.34"_s << true;
        QTest::newRow("just outside 172.16/12") << u"172.32.0.1"_s << true;
        QTest::newRow("public IPv6") << u"2606:4700::1111"_s << true;
        // The last 32 bits hold an IPv4 address, and that decides: mapped public addresses pass,
        // while mapped loopback and private ones further down do not.
        QTest::newRow("IPv4-mapped public") << u"::ffff:8.8.8.8"_s << true;
        QTest::newRow("loopback") << u"127.0.0.1"_s << false;
        QTest::newRow("loopback elsewhere in 127/8") << u"127.10.20.30"_s << false;
        QTest::newRow("unspecified") << u"0.0.0.0"_s << false;
        QTest::newRow("10/8") << u"10.1.2.3"_s << false;
        QTest::newRow("172.16/12") << u"172.31.255.254"_s << false;
        QTest::newRow("192.168/16") << u"192.168.1.1"_s << false;
        // 100.64/10 is shared between a carrier and its customers: outside the classic private
        // ranges, but not reachable from the internet either.
        QTest::newRow("shared address space") << u"100.64.0.1"_s << false;
        QTest::newRow("link-local metadata address") << u"169.254.169.254"_s << false;
        QTest::newRow("multicast") << u"224.0.0.251"_s << false;
        QTest::newRow("broadcast") << u"255.255.255.255"_s << false;
        QTest::newRow("IPv6 loopback") << u"::1"_s << false;
        QTest::newRow("IPv6 unspecified") << u"::"_s << false;
        QTest::newRow("IPv6 link-local") << u"fe80::1"_s << false;
        // Unique local addresses are fc00::/7, which takes in everything beginning with fd.
        QTest::newRow("IPv6 unique local") << u"fd12:3456::1"_s << false;
        QTest::newRow("IPv6 multicast") << u"ff02::1"_s << false;
        QTest::newRow("IPv4-mapped loopback") << u"::ffff:127.0.0.1"_s << false;
        QTest::newRow("IPv4-mapped private") << u"::ffff:192.168.0.1"_s << false;
        QTest::newRow("NAT64 of a private address") << u"64:ff9b::a00:1"_s << false;
    }

    void addressClasses()
    {
        QFETCH(QString, address);
        QFETCH(bool, isPublic);
        const QHostAddress parsed(address);
        // A mistyped address would parse to null, and a row expecting false could then pass
        // without testing its class.
        QVERIFY(!parsed.isNull());
        QCOMPARE(ImageAddressPolicy::isPublicAddress(parsed), isPublic);
    }

    void urls_data()
    {
        QTest::addColumn<QString>("apiBaseUrl");
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("allowed");
        // Plain http is allowed for this service alone, and scheme, host and port must all match;
        // the rows below change them one at a time.
        const QString dev = u"http://127.0.0.1:8080/v1/"_s;
        // The host is a name, so nothing is known of its address yet; allowsAddress judges that
        // after the lookup.
        QTest::newRow("https by name") << dev << u"https://images.example.com/a.png"_s << true;
        QTest::newRow("https to a public address") << dev << u"https://93.184.216.34/a.png"_s << true;
        QTest::newRow("plain http elsewhere") << dev << u"http://images.example.com/a.png"_s << false;
        QTest::newRow("the development service") << dev << u"http://127.0.0.1:8080/v1/file/a.png"_s << true;
        QTest::newRow("the development service's host, another port")
            << dev << u"http://127.0.0.1:8081/a.png"_s << false;
        QTest::newRow("the development service by another name")
            << dev << u"http://localhost:8080/a.png"_s << false;
        // Host and port are the service's, but the scheme is not, so the exception does not apply
        // and the loopback address is refused.
        QTest::newRow("https to loopback") << dev << u"https://127.0.0.1:8080/a.png"_s << false;
        QTest::newRow("https to a private address") << dev << u"https://10.0.0.1/a.png"_s << false;
        QTest::newRow("https to IPv6 link-local") << dev << u"https://[fe80::1]/a.png"_s << false;
        QTest::newRow("file") << dev << u"file:///etc/hosts"_s << false;
        QTest::newRow("data") << dev << u"data:image/png;base64,AAAA"_s << false;
        QTest::newRow("resource") << dev << u"qrc:/assets/images/ui/check.svg"_s << false;
        QTest::newRow("ftp") << dev << u"ftp://images.example.com/a.png"_s << false;
        const QString remote = u"https://api.example.com/v1/"_s;
        QTest::newRow("loopback http without a local service")
            << remote << u"http://127.0.0.1:8080/v1/file/a.png"_s << false;
        // The exception for http belongs to a service on loopback; a service on the internet gets
        // none, even for its own host.
        QTest::newRow("the service's own origin over plain http")
            << remote << u"http://api.example.com/a.png"_s << false;
        QTest::newRow("https with a remote service") << remote << u"https://api.example.com/a.png"_s << true;
    }

    void urls()
    {
        QFETCH(QString, apiBaseUrl);
        QFETCH(QString, url);
        QFETCH(bool, allowed);
        QCOMPARE(ImageAddressPolicy(apiBaseUrl).allowsUrl(QUrl(url)), allowed);
    }

    void resolvedAddresses_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("a name on the internet")
            << u"https://images.example.com/a.png"_s << u"93.184.216.34"_s << true;
        QTest::newRow("a name resolving to loopback")
            << u"https://images.example.com/a.png"_s << u"127.0.0.1"_s << false;
        QTest::newRow("a name resolving to a private network")
            << u"https://images.example.com/a.png"_s << u"192.168.10.2"_s << false;
        QTest::newRow("a name resolving to IPv4-mapped loopback")
            << u"https://images.example.com/a.png"_s << u"::ffff:127.0.0.1"_s << false;
        QTest::newRow("the development service") << u"http://localhost:8080/a.png"_s << u"::1"_s << true;
        // The exception works only towards this computer: a public address, fine for an https
        // image, is refused for the development service's name.
        QTest::newRow("the development service's name elsewhere")
            << u"http://localhost:8080/a.png"_s << u"93.184.216.34"_s << false;
    }

    void resolvedAddresses()
    {
        QFETCH(QString, url);
        QFETCH(QString, address);
        QFETCH(bool, allowed);
        // The base URL uses the name localhost here, so the http rows match the service's origin
        // and the result rests on the address alone.
        const ImageAddressPolicy policy(u"http://localhost:8080/v1/"_s);
        QCOMPARE(policy.allowsAddress(QUrl(url), QHostAddress(address)), allowed);
    }
};

QTEST_GUILESS_MAIN(ImageAddressPolicyTest)
#include "tst_image_address_policy.moc"
