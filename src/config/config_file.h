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
// lines. A first pass judges its encoding, and sets `utf8`; then the file is opened again, and
// must be the one the first pass read. The refusals of its text end the run; a neighbour whose
// name differs only in letter case is added to `found`. `judged`: the file the first pass read.
ConfigLines config_open(Platform& platform, Random& rng, const Folder& folder, const std::string& path, bool& utf8,
                        std::vector<Warning>& found, FileIdentity* judged = nullptr);

// The entries of `folder` whose names are TELKA.CFG in some letter case; false when it cannot
// be listed. Of two or more, config_open adds to `found` what config_names_warning() does: that
// the file read (`path`) is one of them.
bool config_names_in(Platform& platform, const Folder& folder, std::vector<std::string>& names);
void config_names_warning(const Folder& folder, const std::string& path, const std::vector<std::string>& names,
                          std::vector<Warning>& found);

}  // namespace telka
