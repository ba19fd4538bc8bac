// The system's own converters between Shift-JIS and UTF-8 (iconv's CP932, or Windows' code page
// 932), and on Windows the arguments it hands over, in Shift-JIS.
#pragma once

#include <memory>
#include <string>

#include "text/encoding.h"

namespace telka {

// The system's converters, for a platform to own.
std::unique_ptr<Encoding> system_encoding();

// Windows: an argument, as the system hands it over in UTF-16, in Shift-JIS; a character that
// Shift-JIS cannot hold comes as its escape (unicode_names.h).
std::string name_in_sjis(const std::wstring& name);

}  // namespace telka
