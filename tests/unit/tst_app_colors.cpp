// Text stays readable in both themes: every pair of text and background colours that the
// screens draw reaches a contrast ratio of 4.5:1, the word mark's colours included, and every
// drawing of the landing screen has a dark variant to show on the dark background.

#include <QtTest>

#include <QRegularExpression>
#include <QXmlStreamReader>

#include "app_colors.h"

using namespace Qt::StringLiterals;
using voxaly::AppColors;
using Role = AppColors::Role;

Q_DECLARE_METATYPE(AppColors::Role)

namespace {

constexpr double kTextContrast = 4.5;

/// What a background role looks like on screen: a translucent one is drawn over the page.
QColor shown(Role role, bool light)
{
    const QColor color = AppColors::of(role, light);
    return color.alpha() == 255 ? color
                                : AppColors::composite(color, AppColors::of(Role::PageBackground, light));
}

QString themeName(bool light)
{
    return light ? u"light"_s : u"dark"_s;
}

QByteArray readAsset(const QString &file)
{
    QFile asset(QStringLiteral(VOXALY_SOURCE_DIR "/assets/images/") + file);
    return asset.open(QIODevice::ReadOnly) ? asset.readAll() : QByteArray();
}

} // namespace

class AppColorsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void contrastRatioFollowsRelativeLuminance_data()
    {
        QTest::addColumn<QColor>("a");
        QTest::addColumn<QColor>("b");
        QTest::addColumn<double>("ratio");
        QTest::newRow("black on white") << QColor(Qt::black) << QColor(Qt::white) << 21.0;
        QTest::newRow("same colour") << QColor(u"#0D9488"_s) << QColor(u"#0D9488"_s) << 1.0;
        QTest::newRow("order does not matter") << QColor(Qt::white) << QColor(u"#777777"_s) << 4.48;
        QTest::newRow("mid grey on black") << QColor(u"#777777"_s) << QColor(Qt::black) << 4.69;
    }

    void contrastRatioFollowsRelativeLuminance()
    {
        QFETCH(QColor, a);
        QFETCH(QColor, b);
        QFETCH(double, ratio);
        QVERIFY2(qAbs(AppColors::contrastRatio(a, b) - ratio) < 0.01,
                 qPrintable(QString::number(AppColors::contrastRatio(a, b))));
    }

    void textPairsReachTheContrastForText_data()
    {
        QTest::addColumn<bool>("light");
        QTest::addColumn<Role>("text");
        QTest::addColumn<Role>("background");
        struct Pair
        {
            const char *name;
            Role text;
            Role background;
        };
        static const Pair pairs[] = {
            {"text on the page", Role::Text, Role::PageBackground},
            {"text on the gradient's edge", Role::Text, Role::BackgroundEdge},
            {"text on the gradient's middle", Role::Text, Role::BackgroundMiddle},
            {"text in a dialog", Role::Text, Role::DialogBackground},
            {"text on a card", Role::Text, Role::Surface},
            {"secondary text on the page", Role::SecondaryText, Role::PageBackground},
            {"secondary text on the gradient's middle", Role::SecondaryText, Role::BackgroundMiddle},
            {"secondary text on the gradient's edge", Role::SecondaryText, Role::BackgroundEdge},
            {"hint in a field", Role::HintGrey, Role::Surface},
            {"beta badge on the gradient's middle", Role::BetaBadge, Role::BackgroundMiddle},
            {"beta badge on the gradient's edge", Role::BetaBadge, Role::BackgroundEdge},
            {"sign-in button label", Role::White, Role::ProductRed},
        };
        for (const bool light : {true, false}) {
            for (const Pair &pair : pairs)
                QTest::addRow("%s, %s", qPrintable(themeName(light)), pair.name)
                    << light << pair.text << pair.background;
        }
    }

    void textPairsReachTheContrastForText()
    {
        QFETCH(bool, light);
        QFETCH(Role, text);
        QFETCH(Role, background);
        const QColor foreground = AppColors::of(text, light);
        const QColor behind = shown(background, light);
        const double ratio = AppColors::contrastRatio(foreground, behind);
        QVERIFY2(ratio >= kTextContrast,
                 qPrintable(u"%1 on %2: %3:1"_s.arg(foreground.name(), behind.name()).arg(ratio, 0, 'f', 2)));
    }

    void wordMarkReadsOnThePage_data()
    {
        QTest::addColumn<bool>("light");
        QTest::addColumn<QString>("file");
        QTest::newRow("light") << true << u"text_logo.svg"_s;
        QTest::newRow("dark") << false << u"text_logo_dark.svg"_s;
    }

    void wordMarkReadsOnThePage()
    {
        QFETCH(bool, light);
        QFETCH(QString, file);
        const QByteArray svg = readAsset(file);
        QVERIFY2(!svg.isEmpty(), qPrintable(file));
        static const QRegularExpression paint(u"(?:fill|stroke)=\"(#[0-9A-Fa-f]{6})\""_s);
        int colours = 0;
        for (auto it = paint.globalMatch(QString::fromUtf8(svg)); it.hasNext();) {
            const QColor colour(it.next().captured(1));
            ++colours;
            for (const Role background :
                 {Role::BackgroundEdge, Role::BackgroundMiddle, Role::PageBackground}) {
                const double ratio = AppColors::contrastRatio(colour, shown(background, light));
                QVERIFY2(ratio >= kTextContrast,
                         qPrintable(u"%1 on %2: %3:1"_s.arg(colour.name(), shown(background, light).name())
                                        .arg(ratio, 0, 'f', 2)));
            }
        }
        QVERIFY(colours > 0);
    }

    void everyLandingDrawingHasADarkVariant_data()
    {
        QTest::addColumn<QString>("name");
        for (const char *name : {"figure_8", "figure_9", "stickers_v10", "stickers_v11", "stickers_v12",
                                 "stickers_v13", "text_logo"})
            QTest::newRow(name) << QString::fromLatin1(name);
    }

    void everyLandingDrawingHasADarkVariant()
    {
        QFETCH(QString, name);
        const QByteArray light = readAsset(name + u".svg"_s);
        const QByteArray dark = readAsset(name + u"_dark.svg"_s);
        QVERIFY(!light.isEmpty());
        QVERIFY2(!dark.isEmpty(), "no dark variant");
        QXmlStreamReader reader(dark);
        while (!reader.atEnd())
            reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
        QVERIFY2(dark != light, "the dark variant is a copy");
    }
};

QTEST_GUILESS_MAIN(AppColorsTest)
#include "tst_app_colors.moc"
