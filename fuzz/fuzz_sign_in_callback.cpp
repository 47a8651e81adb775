// The address handed to the running instance at the end of a web sign-in, as any local program
// can hand one: the input's first line is the state the waiting sign-in expects (empty: any),
// the rest the address. What the waiting sign-in accepts must pass the sign-in's own checks
// after it, and a token it takes must be one the service client can send: it goes into the
// Authorization header of every request.

#include <QString>
#include <QUrl>

#include <cstdint>
#include <cstdlib>

#include "sign_in_callback.h"

using namespace voxaly;
using namespace Qt::StringLiterals;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString input = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const qsizetype lineEnd = input.indexOf(u'\n');
    const QString state = lineEnd < 0 ? QString() : input.left(lineEnd);
    const QString text = lineEnd < 0 ? input : input.mid(lineEnd + 1);

    // As the running instance reads what it is handed.
    const QUrl address(text);
    const SignInCallback::Verdict verdict = SignInCallback::check(address, u"voxaly-desktop"_s, state);
    const std::optional<QString> token = SignInCallback::tokenOf(address);
    if (verdict != SignInCallback::Verdict::Accepted)
        return 0;
    // The app's sign-in always waits with a state, and checks again that the address is one.
    if (!state.isEmpty() && (!address.isValid() || (SignInCallback::carriesState(address) &&
                                                    SignInCallback::stateOf(address) != state)))
        std::abort();
    if (!token)
        return 0;
    for (const QChar c : *token) {
        if (c.unicode() < 0x21 || c.unicode() > 0x7e)
            std::abort();
    }
    return 0;
}
