#include <QtTest>

#include "controller_registry.h"
#include "follow_controllers.h"
#include "navigator.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

namespace {
struct Log
{
    QStringList events;
};
Log &log()
{
    static Log l;
    return l;
}
} // namespace

class AlphaController : public Controller
{
    Q_OBJECT
public:
    explicit AlphaController(QString tag = u"first"_s) : m_tag(std::move(tag)) {}
    QString tag() const { return m_tag; }

protected:
    void onStart() override { log().events << u"start alpha "_s + m_tag; }
    void onStop() override { log().events << u"stop alpha "_s + m_tag; }

private:
    QString m_tag;
};

class BetaController : public Controller
{
    Q_OBJECT
protected:
    void onStart() override { log().events << u"start beta"_s; }
    void onStop() override { log().events << u"stop beta"_s; }
};

class ControllerRegistryTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        ControllerRegistry::instance().clear();
        Navigator::instance().reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        log().events.clear();
    }

    void keepsTheFirstInstance()
    {
        auto &registry = ControllerRegistry::instance();
        auto *first = registry.put(std::make_unique<AlphaController>(u"first"_s));
        QPointer<AlphaController> second(new AlphaController(u"second"_s));
        auto *kept = registry.put(std::unique_ptr<AlphaController>(second.data()));
        QCOMPARE(kept, first);
        QCOMPARE(registry.find<AlphaController>()->tag(), u"first"_s);
        QCOMPARE(log().events, QStringList{u"start alpha first"_s}); // the dropped one never starts
        QVERIFY(second.isNull());
    }

    void startHookRunsOnceOnFirstLookup()
    {
        auto &registry = ControllerRegistry::instance();
        registry.put(std::make_unique<BetaController>());
        QVERIFY(log().events.isEmpty());
        QVERIFY(!registry.isStarted<BetaController>());
        registry.find<BetaController>();
        registry.find<BetaController>();
        QCOMPARE(log().events, QStringList{u"start beta"_s});
        QVERIFY(registry.isStarted<BetaController>());
    }

    void followersMeetEachStartedControllerBeforeItStarts()
    {
        auto &registry = ControllerRegistry::instance();
        registry.put(std::make_unique<AlphaController>(u"early"_s));
        registry.find<AlphaController>();
        QObject follower;
        followControllers<AlphaController>(
            &follower, [](AlphaController *alpha) { log().events << u"follow alpha "_s + alpha->tag(); });
        // Another type, a controller put but never looked up: nobody is told.
        registry.put(std::make_unique<BetaController>());
        registry.find<BetaController>();
        registry.remove<AlphaController>();
        registry.put(std::make_unique<AlphaController>(u"unstarted"_s));
        registry.remove<AlphaController>();
        // One made again after a release is followed too, before its start hook runs.
        registry.put(std::make_unique<AlphaController>(u"again"_s));
        registry.find<AlphaController>();
        registry.find<AlphaController>();
        QCOMPARE(log().events,
                 (QStringList{u"start alpha early"_s, u"follow alpha early"_s, u"start beta"_s,
                              u"stop alpha early"_s, u"follow alpha again"_s, u"start alpha again"_s}));
    }

    void findWithoutRegistrationGivesNothing()
    {
        QCOMPARE(ControllerRegistry::instance().find<BetaController>(), nullptr);
    }

    void releasedWithTheScreenOnTopAtFirstStart()
    {
        auto &registry = ControllerRegistry::instance();
        auto &navigator = Navigator::instance();
        navigator.setFirstPage(u"OnboardingScreen"_s);
        navigator.push(u"LandPage"_s);
        registry.put(std::make_unique<AlphaController>());
        registry.put(std::make_unique<BetaController>(), true);
        registry.find<AlphaController>();
        registry.find<BetaController>();
        navigator.push(u"RecorderScreen"_s);
        navigator.back(); // a screen above does not release them
        QVERIFY(registry.isRegistered<AlphaController>());
        navigator.back(); // LandPage leaves the stack
        QVERIFY(!registry.isRegistered<AlphaController>());
        QVERIFY(registry.isRegistered<BetaController>()); // permanent
        QVERIFY(log().events.contains(u"stop alpha first"_s));
        QVERIFY(!log().events.contains(u"stop beta"_s));
    }

    void registeredButNotStartedIsKept()
    {
        auto &registry = ControllerRegistry::instance();
        auto &navigator = Navigator::instance();
        navigator.setFirstPage(u"OnboardingScreen"_s);
        navigator.push(u"LandPage"_s);
        registry.put(std::make_unique<AlphaController>());
        navigator.back();
        QVERIFY(registry.isRegistered<AlphaController>());
        // Its first start now happens under the first page, which is never pushed.
        registry.find<AlphaController>();
        navigator.replaceAll(u"MainHomeScreen"_s);
        QVERIFY(registry.isRegistered<AlphaController>());
    }

    void replaceAllReleasesEverythingStartedUnderTheOldScreens()
    {
        auto &registry = ControllerRegistry::instance();
        auto &navigator = Navigator::instance();
        navigator.replaceAll(u"MainHomeScreen"_s);
        registry.put(std::make_unique<AlphaController>());
        registry.find<AlphaController>();
        navigator.replaceAll(u"MainHomeScreen"_s);
        QVERIFY(!registry.isRegistered<AlphaController>());
        QCOMPARE(log().events, (QStringList{u"start alpha first"_s, u"stop alpha first"_s}));
    }
};

QTEST_GUILESS_MAIN(ControllerRegistryTest)
#include "tst_controller_registry.moc"
