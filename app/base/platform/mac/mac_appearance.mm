#include "mac_appearance.h"

#import <AppKit/AppKit.h>

#include <QMetaObject>
#include <QPointer>

// Told by key-value observing when NSApp's effectiveAppearance changes. The distributed
// AppleInterfaceThemeChangedNotification can arrive while effectiveAppearance still reads the
// old value, so it is not used.
@interface VoxalyAppearanceObserver : NSObject
@property(nonatomic, copy) void (^changed)(void);
@end

@implementation VoxalyAppearanceObserver
- (void)observeValueForKeyPath:(NSString *)keyPath
                      ofObject:(id)object
                        change:(NSDictionary<NSKeyValueChangeKey, id> *)change
                       context:(void *)context
{
    Q_UNUSED(keyPath)
    Q_UNUSED(object)
    Q_UNUSED(change)
    Q_UNUSED(context)
    if (self.changed)
        self.changed();
}
@end

namespace voxaly {

namespace {
NSString *const kEffectiveAppearance = @"effectiveAppearance";
} // namespace

struct MacAppearance::Observer
{
    VoxalyAppearanceObserver *object = nil; // strong under ARC
    bool observing = false;
};

MacAppearance::MacAppearance() : m_observer(std::make_unique<Observer>())
{
    m_observer->object = [[VoxalyAppearanceObserver alloc] init];
    QPointer<MacAppearance> guard(this);
    m_observer->object.changed = ^{
      // Delivered from the loop, on this object's thread: the change may be reported while
      // AppKit is still in the middle of switching.
      if (MacAppearance *target = guard.data()) {
          QMetaObject::invokeMethod(
              target,
              [guard] {
                  if (guard)
                      guard->appearanceChanged();
              },
              Qt::QueuedConnection);
      }
    };
    // The application object is made with QApplication, before any facility.
    if (NSApp) {
        [NSApp addObserver:m_observer->object forKeyPath:kEffectiveAppearance options:0 context:nullptr];
        m_observer->observing = true;
    }
    m_announced = current();
}

MacAppearance::~MacAppearance()
{
    if (m_observer->observing)
        [NSApp removeObserver:m_observer->object forKeyPath:kEffectiveAppearance];
    m_observer->object.changed = nil;
}

std::optional<AppearanceFacility::ColorScheme> MacAppearance::current()
{
    if (!NSApp)
        return std::nullopt;
    // The application sets no appearance of its own, so its effective one is the system's.
    NSAppearanceName best = [NSApp.effectiveAppearance
        bestMatchFromAppearancesWithNames:@[ NSAppearanceNameAqua, NSAppearanceNameDarkAqua ]];
    return [best isEqualToString:NSAppearanceNameDarkAqua] ? ColorScheme::PreferDark
                                                           : ColorScheme::PreferLight;
}

QCoro::Task<std::optional<AppearanceFacility::ColorScheme>> MacAppearance::colorScheme()
{
    co_return current();
}

void MacAppearance::appearanceChanged()
{
    // AppKit reports every change of the appearance object, also those that keep it light or
    // dark (a change of accent colour, of increased contrast).
    const std::optional<ColorScheme> now = current();
    if (!now || now == m_announced)
        return;
    m_announced = now;
    Q_EMIT colorSchemeChanged(*now);
}

} // namespace voxaly
