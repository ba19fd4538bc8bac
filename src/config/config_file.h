// TELKA.CFG as a file in the message file's folder: which entry of the folder it is, its two
// passes (the encoding judged over the whole file, then its lines), and the entries beside it
// whose names differ from it only in letter case.
#pragma once

#include <string>
#include <vector>

#include "config/config_text.h"
#include "support/files.h"
#include "support/platform.h"
#include "support/random.h"
#include "support/warnings.h"

namespace telka {

// The name of the configuration file in the message file's folder: TELKA.CFG, or the entry of
// that folder whose name is TELKA.CFG in some other letter case.
std::string config_name(Platform& platform, const Folder& folder);

// Opens TELKA.CFG (`path`, named by config_name in `folder`) for the profile to be read from its
// lines. A first pass judges its encoding (unless `as_shift_jis`: then only a byte-order mark
// makes it UTF-8), and sets `utf8`; then the file is opened again, and
// must be the one the first pass read. The refusals of its text end the run; a neighbour whose
// name differs only in letter case is added to `found`.
ConfigLines config_open(Platform& platform, Random& rng, const Folder& folder, const std::string& path,
                        bool as_shift_jis, bool& utf8, std::vector<Warning>& found);

}  // namespace telka
