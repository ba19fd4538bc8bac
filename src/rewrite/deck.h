// --spread: each signature table deals its signatures like a shuffled deck, every one once
// before any comes again, and the decks last over all the files of a run.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "rewrite/signature.h"
#include "text/random.h"

namespace telka {

// One table's deck, shuffled one step at each deal: cards[0..dealt) are the round dealt so far,
// in order, the rest are still to come.
struct Deck {
    std::vector<int> cards;  // the entries 1..count
    std::size_t dealt = 0;
    bool begun = false;  // a card has been dealt: the last round's last card is cards.back()
    bool operator==(const Deck&) const = default;
};

struct Dealt {
    int entry = 1;
    int place = 1;  // which card of the round
    int size = 1;   // the cards of a round
};

// The next card of a table of `count` signatures, from exactly the one draw that a random pick
// makes, so that every later draw falls where it would without decks. A new round never begins
// with the card that ended the last. A count of 0 or 1 deals entry 1, as a pick gives it.
Dealt deck_deal(Deck& deck, int count, Random& rng);

// All the decks of a run, each known by what its table holds: the general signatures, or the
// entries of a board of that name, and the signatures themselves. Files whose profiles repeat
// the same signatures (as each profile of TELKA.CFG must) deal from one deck; a profile whose
// signatures differ, though its name is the same, from its own.
class RunDecks {
public:
    // What a deck is known by: the bytes of its table, each part preceded by its length.
    static std::string key(std::string_view board, const PreparedSignatures::Board& set);
    // The same, short, for a file that keeps the decks from one run to the next
    static std::uint64_t digest(const std::string& key);

    // Decks kept from an earlier run (--spread=keep), by the digest of their key: a table that
    // this run has not dealt from yet goes on from there. Those of the folder of the file at
    // hand; a deck already dealt from in this run goes on from the run's own.
    void set_kept(std::map<std::uint64_t, Deck> kept) { kept_ = std::move(kept); }
    const std::map<std::uint64_t, Deck>& kept() const { return kept_; }
    // The decks dealt from in this run, by the digest of their key.
    std::map<std::uint64_t, Deck> dealt() const;

    // The decks that one message file deals from: copies, given back to the run only by keep(),
    // once the file has been rewritten (or shown, in a dry run); the deals of a file left
    // unchanged were never read by anyone.
    class ForFile {
    public:
        explicit ForFile(const RunDecks& run) : run_(run) {}
        // board: the board's name as matched, empty for the general signatures
        Deck& deck(std::string_view board, const PreparedSignatures::Board& set);
        void keep(RunDecks& run) &&;

    private:
        const RunDecks& run_;
        std::map<std::string, Deck> used_;
    };

private:
    std::map<std::string, Deck> decks_;
    std::map<std::uint64_t, Deck> kept_;
};

}  // namespace telka
