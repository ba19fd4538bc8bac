// The signals that end the process: installing their handlers, and holding them back while the
// work file changes hands, so that a signal never falls between a step and its record.
#pragma once

#include "system/platform.h"

namespace telka {

// Signals whose default action ends the process remove the work file the platform was told of
// (Platform::remove_on_signal) first; SIGPIPE is ignored, so that a closed pipe is a write
// failure. For the program's entry only.
void install_signal_handlers();

// Holds back the signals that end the process for as long as it lives.
class SignalsHeld {
public:
    explicit SignalsHeld(Platform& p) : p_(p) { p_.hold_signals(true); }
    ~SignalsHeld() { p_.hold_signals(false); }
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    Platform& p_;
};

}  // namespace telka
