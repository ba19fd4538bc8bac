// --spread=keep: the decks of a folder's tables kept from one run to the next in TELKA.DEK,
// beside TELKA.CFG. It is telka's own file: a run follows it only if telka wrote it (its first
// line names the format, its last holds a checksum of the rest), and writes it as it writes a
// message file, through a work file of its own that is locked for the whole run.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "config/config_reader.h"
#include "rewrite/deck.h"
#include "text/digest.h"
#include "files/folder.h"
#include "system/platform.h"
#include "console/warnings.h"
#include "files/work_file.h"

namespace telka {

inline constexpr const char* kDeckFileName = "TELKA.DEK";
inline constexpr const char* kDeckWorkName = "TELKA.DE$";
// A file of about 80 bytes a table: one larger is none that telka wrote for a TELKA.CFG
inline constexpr std::uint64_t kDeckFileMost = 4 * 1024 * 1024;

using KeptDecks = std::map<std::uint64_t, Deck>;  // by the digest of their table (RunDecks::digest)

// What a run found at the name.
struct DeckFile {
    KeptDecks decks;        // those of a sound file; empty otherwise
    bool exists = false;    // something has the name
    bool sound = false;     // a decks file that telka wrote
    FileIdentity found;     // what it is, where it exists
    bool replaceable = true;  // false: not telka's to replace, and the decks are not kept
};

// Reads the decks file of `folder`. `owner`: the user TELKA.CFG belongs to, whom the file must
// belong to as well. Whatever is wrong with it is told in `warnings`, and it is not followed: a
// file that telka did not write, or that is damaged, gives no decks, and a sound one takes its
// place; one that is not a plain file of that user's (another user's, a link, a folder, a file
// with other names) is left alone, and the run keeps no decks.
DeckFile deck_file_read(Platform& platform, const Folder& folder, std::uint32_t owner, Warnings& warnings);

// The bytes of a decks file that holds `decks`: those that have been dealt from, of two
// signatures or more.
std::string deck_file_text(const KeptDecks& decks);

// Takes the bytes of a decks file in pieces of any size; the decks, once finish() has found the
// whole file sound.
class DeckFileParser {
public:
    // False once the bytes cannot be a decks file; why() says what is wrong.
    bool add(std::string_view bytes);
    bool finish();
    const std::string& why() const { return why_; }
    KeptDecks& decks() { return decks_; }

private:
    bool line(std::string_view text);
    bool wrong(std::string why);

    std::string partial_;  // of the line being read
    Digest digest_;        // of the lines before it
    std::uint64_t lines_ = 0;
    std::uint64_t last_ = 0;  // the digest of the last deck's table, which orders them
    bool ended_ = false;      // the checksum line has been read
    bool failed_ = false;
    std::string why_;
    KeptDecks decks_;
};


// The decks file of one message file's run: read (and, for a run that writes, locked) as the
// run begins, written once the message file is in place.
class DeckKeeping {
public:
    // `writes`: false for a dry run and --check, which read the file and never write it. A
    // second run that keeps the decks of the folder ends the run (status 1) before anything is
    // written, as does a leftover of a run that did not finish. `file`: TELKA.CFG as the run
    // read it into `config`, read again for its tables when the decks are kept.
    DeckKeeping(Platform& platform, const RunFolder& run_folder, const Folder& folder, ConfigFile& file,
                const ConfigRead& config, bool writes, Warnings& warnings);

    const KeptDecks& kept() const { return file_.decks; }

    // The decks of TELKA.CFG's tables as this run leaves them (`run`, else the file's), written
    // in place of the file; those of tables that TELKA.CFG no longer holds are dropped. What
    // fails is a warning: the message file is in place by now.
    void keep(const RunDecks& run, const SignatureTables& tables);

private:
    Platform& platform_;
    Folder folder_;
    ConfigFile& config_file_;
    ConfigReading config_reading_;  // TELKA.CFG read as the run read it, so that its tables are the same
    Warnings& warnings_;
    DeckFile file_;
    std::optional<WorkFile> work_;
};

}  // namespace telka
