#pragma once
// Haptic feedback of the device. Desktop platforms have none, so the system
// adapter does nothing there; a failed request is ignored by design.

class Haptics {
public:
    virtual ~Haptics() = default;
    // A medium impact (the long press that sends a right click).
    virtual void mediumImpact() = 0;

    // The adapter of the running platform.
    static Haptics& system();
};
