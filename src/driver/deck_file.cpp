/*
 * Keeps the state of dealt decks from one run to the next in a small text file beside TELKA.CFG: a
 * version line, a line for each deck in rising order of digest, and a checksum line.
 * deck_file_text() writes that form and DeckFileParser reads it back strictly, so one bad line
 * makes the whole file unusable. The DeckKeeping constructor takes the work file and then reads
 * the old decks into file_; keep() merges the run's decks into them and commits. An empty work_
 * means that nothing will be written.
 */
#include "driver/deck_file.h"

#include <memory>
#include <set>

#include "rewrite/signature.h"
#include "console/fatal.h"
#include "console/i18n.h"
#include "console/status_text.h"
#include "text/sjis.h"

namespace telka {

namespace {

constexpr std::string_view kVersionLine = "TELKA DECKS 1";
constexpr std::size_t kLongestDeckLine = 160;  // a deck of 20 cards takes about 80

std::string hex16(std::uint64_t v) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string s(16, '0');
    for (int i = 15; i >= 0; --i, v >>= 4) s[static_cast<std::size_t>(i)] = kDigits[v & 15];
    return s;
}

// Exactly as hex16() writes them.
bool parse_hex16(std::string_view text, std::uint64_t& v) {
    if (text.size() != 16) return false;
    v = 0;
    for (char c : text) {
        // Capital digits are refused, so a digest has just one spelling.
        const int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
        if (d < 0) return false;
        v = v << 4 | static_cast<std::uint64_t>(d);
    }
    return true;
}

// A number as std::to_string writes it, up to `most`.
bool parse_number(std::string_view text, std::uint64_t most, std::uint64_t& v) {
    // A leading zero is refused, so "07" is no 7, and 20 digits are as many as the largest 64-bit
    // number has.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) return false;
    v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        const auto d = static_cast<std::uint64_t>(c - '0');
        if (v > (most - d) / 10) return false;
        v = v * 10 + d;
    }
    return true;
}

// The next field up to `sep`, taken off the front of `rest`.
std::string_view field(std::string_view& rest, char sep) {
    // Without a separator the field is all that is left and `rest` becomes empty, so the last
    // field of a line needs no special case.
    const std::size_t at = rest.find(sep);
    const std::string_view f = rest.substr(0, at);
    rest = at == std::string_view::npos ? std::string_view() : rest.substr(at + 1);
    return f;
}

}  // namespace

std::string deck_file_text(const KeptDecks& decks) {
    std::string text(kVersionLine);
    text += '\n';
    // The loop's order goes into the file as it is, and the parser accepts rising digests only.
    // Cards 2, 1, 3 with one dealt become "D", the digest, then "1 1 2,1,3".
    for (const auto& [digest, deck] : decks) {
        // The parser would refuse such a deck, and with it the whole file.
        if (deck.cards.size() < 2 || !deck.begun) continue;
        // in steps, as GCC 12 sees a false overlap in a "+" chain of them
        text += "D ";
        text += hex16(digest);
        text += ' ';
        text += std::to_string(deck.dealt);
        text += " 1 ";
        for (std::size_t i = 0; i < deck.cards.size(); ++i) {
            if (i) text += ',';
            text += std::to_string(deck.cards[i]);
        }
        text += '\n';
    }
    // Covers the lines above with their line ends, but not the END line itself; the parser sums
    // the same bytes.
    Digest d;
    d.add(text.data(), text.size());
    text += "END ";
    text += hex16(d.sum());
    text += ' ';
    text += std::to_string(d.bytes);
    text += '\n';
    return text;
}

// Returns false so that a caller can hand the result straight on. lines_ must already count the
// bad line. The failure sticks: add() and finish() stay false afterwards, and the first reason is
// kept.
bool DeckFileParser::wrong(std::string why) {
    failed_ = true;
    why_ = format(_("line %s: %s"), {std::to_string(lines_), why});
    return false;
}

// Takes the file in pieces cut anywhere; partial_ carries an unfinished line over to the next
// call. The length is tested before appending, so partial_ stays within kLongestDeckLine even if
// no line end ever comes.
bool DeckFileParser::add(std::string_view bytes) {
    while (!failed_ && !bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        if (partial_.size() + piece.size() > kLongestDeckLine) {
            // A complete line is counted further down; this one is given up before its end, so it
            // is counted here.
            ++lines_;
            return wrong(_("the line is too long"));
        }
        partial_ += piece;
        if (end == std::string_view::npos) break;
        bytes.remove_prefix(end + 1);
        ++lines_;
        if (!line(partial_)) return false;
        partial_.clear();
    }
    return !failed_;
}

bool DeckFileParser::line(std::string_view text) {
    if (ended_) return wrong(_("there is more after the checksum line"));
    if (lines_ == 1) {
        if (text != kVersionLine) return wrong(_("the first line does not name the format of telka's decks file"));
    } else if (text.starts_with("END ")) {
        std::string_view rest = text.substr(4);
        std::uint64_t sum = 0, bytes = 0;
        if (!parse_hex16(field(rest, ' '), sum) || !parse_number(rest, kDeckFileMost, bytes))
            return wrong(_("the checksum line is malformed"));
        // digest_ holds just the lines accepted so far, since a line is added to it at the bottom
        // of this function and this branch returns before that.
        if (sum != digest_.sum() || bytes != digest_.bytes) return wrong(_("the checksum does not match"));
        ended_ = true;
        return true;
    } else {
        if (!text.starts_with("D ")) return wrong(_("the line is not a deck"));
        std::string_view rest = text.substr(2);
        std::uint64_t digest = 0, dealt = 0, begun = 0;
        if (!parse_hex16(field(rest, ' '), digest) || !parse_number(field(rest, ' '), 20, dealt) ||
            !parse_number(field(rest, ' '), 1, begun))
            return wrong(_("the deck is malformed"));
        if (lines_ > 2 && digest <= last_) return wrong(_("the decks are out of order"));
        last_ = digest;
        Deck deck;
        std::uint32_t seen = 0;
        // field() would swallow a last comma without trace, and "1,2," would pass for "1,2".
        if (rest.ends_with(',')) return wrong(_("the deck is malformed"));
        while (!rest.empty()) {
            std::uint64_t card = 0;
            // Bit `card` of seen marks a card already met, so 1,2,1 stops at the second 1. The
            // limit of 20 keeps the shift within 32 bits.
            if (!parse_number(field(rest, ','), 20, card) || card == 0 || (seen >> card & 1) || deck.cards.size() == 20)
                return wrong(_("the deck is malformed"));
            seen |= 1u << card;
            deck.cards.push_back(static_cast<int>(card));
        }
        const std::size_t n = deck.cards.size();
        // the cards 1..n, each once, and a round begun
        if (n < 2 || seen != ((1u << (n + 1)) - 2) || dealt > n || begun != 1)
            return wrong(_("the deck is malformed"));
        deck.dealt = dealt;
        deck.begun = true;
        decks_.emplace(digest, std::move(deck));
    }
    digest_.add(text.data(), text.size());
    digest_.add("\n", 1);
    return true;
}

bool DeckFileParser::finish() {
    if (failed_) return false;
    if (!partial_.empty() || !ended_) {
        // Counts the line that was cut short or is missing, so that the message names it.
        ++lines_;
        return wrong(_("the file ends before its checksum line"));
    }
    return true;
}

// The result tells three cases apart. No file: exists stays unset, without a warning. A file that
// must be left alone: leave() clears replaceable. A file that is too large or damaged: sound is
// not set, but replaceable is untouched, so keep() may write a new one over it.
DeckFile deck_file_read(Platform& p, const Folder& folder, std::uint32_t owner, Warnings& warnings) {
    DeckFile file;
    const std::string name = folder.name(kDeckFileName), path = folder.path(kDeckFileName);
    auto warn = [&](const std::string& why) {
        warnings.add({Warning::file, 0, format(_("%s: warning: %s"), {path, why})});
    };
    // what is not telka's to replace: told, and left as it is
    auto leave = [&](const std::string& why) {
        file.replaceable = false;
        warn(format(_("%s; telka neither follows nor replaces it, and the decks of this run are not kept"), {why}));
        return file;
    };
    Status st;
    if (!p.identity_of_name(folder.handle, name, file.found, st)) {
        if (st.code == Status::not_found) return file;
        file.exists = true;
        return leave(format(_("cannot look at it: %s"), {status_text(st)}));
    }
    file.exists = true;
    if (file.found.symlink || !file.found.regular || file.found.nlink > 1)
        return leave(_("it is not a plain file of its own (a link, a folder, a device, or a file with other names)"));
    if (file.found.uid != owner)
        return leave(format(_("it belongs to %s, and TELKA.CFG to %s"), {p.user_name(file.found.uid), p.user_name(owner)}));
    if (file.found.size > kDeckFileMost) {
        warn(_("it is far larger than a decks file that telka writes, and is not read: the decks are dealt afresh"));
        return file;
    }
    Handle h = p.open_read(folder.handle, name, st);
    if (h == kNoHandle) return leave(format(_("cannot read it: %s"), {status_text(st)}));
    FileIdentity opened;
    DeckFileParser parser;
    // The name may have come to mean another file since it was looked at; comparing identities
    // makes the tests above hold for the file that was really opened.
    bool read = p.identity_of_open(h, opened, st) && opened.same_file(file.found);
    if (!read) st = Status(Status::other, _("it was replaced while telka opened it"));
    constexpr std::size_t kChunk = 4096;
    std::unique_ptr<char[]> buf(new char[kChunk]);
    for (std::uint64_t total = 0; read;) {
        const long long n = p.read(h, buf.get(), kChunk, st);
        if (n < 0) read = false;
        if (n <= 0) break;
        total += static_cast<std::uint64_t>(n);
        // grown since it was looked at: read no further than a decks file can be
        if (total > kDeckFileMost || !parser.add(std::string_view(buf.get(), static_cast<std::size_t>(n)))) break;
    }
    // Closing gets a status of its own, because st may still hold the read's failure for the
    // message below.
    Status ignored;
    p.close(h, ignored);
    if (!read) return leave(format(_("cannot read it: %s"), {status_text(st)}));
    if (!parser.finish()) {
        warn(format(_("it is not a decks file that telka wrote, or it is damaged (%s); it is not followed, and the "
                      "decks are dealt afresh"),
                    {parser.why()}));
        return file;
    }
    file.decks = std::move(parser.decks());
    file.sound = true;
    return file;
}

namespace {

// The digests of the tables that decks are dealt from: the general signatures and each board's,
// where there are two or more.
void add_tables(const SignatureTables& tables, std::set<std::uint64_t>& live) {
    const PreparedSignatures s = msg_prepare_signatures(tables);
    if (s.general.entry_count >= 2) live.insert(RunDecks::digest(RunDecks::key("", s.general)));
    for (int b = 1; b <= tables.board_count; ++b) {
        const PreparedSignatures::Board& board = s.of(b);
        if (board.entry_count < 2) continue;
        std::string name = tables.boards[static_cast<std::size_t>(b)].name;
        text_upper(name);
        // These digests are compared in keep() with those of the file and of the run, so name and
        // key must be formed as they are for dealing; otherwise a deck in use would look abandoned
        // and be dropped.
        live.insert(RunDecks::digest(RunDecks::key(name, board)));
    }
}

}  // namespace

DeckKeeping::DeckKeeping(Platform& platform, const RunFolder& run_folder, const Folder& folder, ConfigFile& file,
                         const ConfigRead& config, bool writes, Warnings& warnings)
    : platform_(platform), folder_(folder), config_file_(file), config_reading_(config.reading), warnings_(warnings) {
    const std::string path = folder.path(kDeckFileName);
    auto warn = [&](const std::string& why) {
        warnings.add({Warning::file, 0, format(_("%s: warning: %s"), {path, why})});
    };
    Status st;
    FileIdentity cfg;
    // config.path has to begin with the folder's prefix, which is cut off to leave the bare name.
    // The owner found here is the one that the decks file is measured against.
    if (!platform.identity_of_name(folder.handle, folder.name(config.path.substr(folder.prefix.size())), cfg, st)) {
        warn(format(_("cannot look at TELKA.CFG again (%s); the decks of this run are dealt afresh and not kept"),
                    {status_text(st)}));
        file_.replaceable = false;
        return;
    }
    // locked before it is read, so that no other run writes it between
    if (writes)
        work_.emplace(WorkFile::begin_own(platform, run_folder.name(folder.path(kDeckWorkName)), run_folder.name(path),
                                          warnings));
    file_ = deck_file_read(platform, folder, cfg.uid, warnings);
    // A run that does not write still has the old decks in file_.
    if (!work_) return;
    if (!file_.replaceable) {
        work_.reset();
        return;
    }
    work_->replaces(file_.exists ? &file_.found : nullptr);
    // the file is TELKA.CFG's owner's: root keeps it so, another user cannot
    FileIdentity mine;
    // Ownership is changed only where the work file's owner differs from TELKA.CFG's, so an
    // ordinary user's own files need no such call.
    if (platform.identity_of_open(work_->handle(), mine, st) && mine.uid != cfg.uid &&
        !platform.set_owner(work_->handle(), cfg.uid, cfg.gid, st)) {
        warn(format(_("TELKA.CFG belongs to %s, to whom telka cannot give this file (%s); the decks of this run "
                      "are not kept"),
                    {platform.user_name(cfg.uid), status_text(st)}));
        // Just the writing is given up; the decks that were read stay in file_.
        work_.reset();
    }
}

// Merges the file's decks with the run's and replaces the file if that changed something. With A
// and B in the file, tables for A and C in the profiles and C dealt now, A and C are written and B
// is dropped.
void DeckKeeping::keep(const RunDecks& run, const SignatureTables& tables) {
    if (!work_) return;
    std::set<std::uint64_t> live;
    // The tables of this run count as live whatever the reading of the profiles finds.
    add_tables(tables, live);
    // a TELKA.CFG that cannot be read through drops nothing
    const bool all = config_each_profile(config_file_, config_reading_, [&](const SignatureTables& t) { add_tables(t, live); });
    KeptDecks decks;
    for (const auto& [digest, deck] : file_.decks)
        if (!all || live.count(digest)) decks.insert_or_assign(digest, deck);
    // a table of one signature, or one not dealt from, has no deck to keep
    for (auto& [digest, deck] : run.dealt())
        if ((!all || live.count(digest)) && deck.cards.size() >= 2 && deck.begun) decks.insert_or_assign(digest, deck);
    // nothing dealt and nothing to drop: the file stays as it is
    if (file_.sound && decks == file_.decks) return;
    if (!file_.exists && decks.empty()) return;
    const std::string text = deck_file_text(decks);
    // A Fatal from the write or the commit is caught and told as a warning, so failing to keep the
    // decks does not end the run.
    try {
        Status st;
        if (!platform_.write(work_->handle(), text.data(), text.size(), st))
            fail(kExitFile, format(_("%s: write failed: %s"), {folder_.path(kDeckWorkName), status_text(st)}));
        work_->commit({});
    } catch (const Fatal& fatal) {
        std::string said = fatal.diagnostic.empty() ? fatal.text : fatal.diagnostic;
        // program_message() puts "telka: ", 7 characters, in front and a line end behind; both
        // come off because the text goes into the middle of another line.
        if (said.starts_with("telka: ")) said.erase(0, 7);
        while (!said.empty() && said.back() == '\n') said.pop_back();
        warnings_.add({Warning::file, 0,
                       format(_("%s (the message file is rewritten; the decks of this run are not kept)"), {said})});
    }
    // Lets go of the work file whether or not the commit went through; a second keep() then
    // returns at its first line.
    work_.reset();
}

}  // namespace telka
