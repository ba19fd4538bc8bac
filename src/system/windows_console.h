// What a Windows console window is given to show, apart from the call that shows it, so that it
// can be tested where no console is (Wine gives none).
#pragma once

#include <string>

namespace telka::windows {

// The text for a console window with each C1 control and bidirectional control (which a name's
// escape may stand for) as the octal escapes of its UTF-8 bytes, as messages quote them. C0 and
// DEL are quoted before, as bytes, so that line ends and tabs pass.
std::wstring console_safe(std::wstring w);

}  // namespace telka::windows
