#include "platform/haptics.h"

namespace {
// Neither Windows desktops nor Linux offer a vibration motor to Qt
// applications; the request is silently dropped.
class NoHaptics final : public Haptics {
public:
    void mediumImpact() override {}
};
}  // namespace

Haptics& Haptics::system()
{
    static NoHaptics instance;
    return instance;
}
