#include "rewrite/deck.h"

#include <utility>

#include "text/digest.h"

namespace telka {

Dealt deck_deal(Deck& deck, int count, Random& rng) {
    if (count <= 1) return {rnd_pick(rng, static_cast<std::int16_t>(count)), 1, 1};
    const auto n = static_cast<std::size_t>(count);
    if (deck.cards.size() != n) {
        deck.cards.resize(n);
        for (std::size_t i = 0; i < n; ++i) deck.cards[i] = static_cast<int>(i) + 1;
        deck.dealt = 0;
        deck.begun = false;
    }
    if (deck.dealt == n) deck.dealt = 0;
    // the card that ended the last round stays at the back until this one's first is dealt
    const std::size_t choices = n - deck.dealt - (deck.dealt == 0 && deck.begun ? 1 : 0);
    const std::size_t chosen = deck.dealt + static_cast<std::size_t>(rnd_pick(rng, static_cast<std::int16_t>(choices))) - 1;
    std::swap(deck.cards[deck.dealt], deck.cards[chosen]);
    deck.begun = true;
    const int entry = deck.cards[deck.dealt++];
    return {entry, static_cast<int>(deck.dealt), count};
}

namespace {

// The bytes of a table, each part preceded by its length, so that no two tables share a key.
void add_part(std::string& key, std::string_view part) {
    key += std::to_string(part.size());
    key += ':';
    key += part;
}

}  // namespace

std::string RunDecks::key(std::string_view board, const PreparedSignatures::Board& set) {
    std::string key(1, board.empty() ? 'G' : 'B');
    add_part(key, board);
    for (int k = 1; k <= set.entry_count; ++k) add_part(key, set.entry[static_cast<std::size_t>(k)]);
    return key;
}

std::uint64_t RunDecks::digest(const std::string& key) {
    Digest d;
    d.add(key.data(), key.size());
    return d.sum();
}

std::map<std::uint64_t, Deck> RunDecks::dealt() const {
    std::map<std::uint64_t, Deck> by_digest;
    for (const auto& [key, deck] : decks_) by_digest.insert_or_assign(digest(key), deck);
    return by_digest;
}

Deck& RunDecks::ForFile::deck(std::string_view board, const PreparedSignatures::Board& set) {
    std::string key = RunDecks::key(board, set);
    if (auto it = used_.find(key); it != used_.end()) return it->second;
    Deck from;
    if (const auto known = run_.decks_.find(key); known != run_.decks_.end()) {
        from = known->second;
    } else if (const auto kept = run_.kept_.find(digest(key));
               kept != run_.kept_.end() && kept->second.cards.size() == static_cast<std::size_t>(set.entry_count)) {
        from = kept->second;
    }
    return used_.emplace(std::move(key), std::move(from)).first->second;
}

void RunDecks::ForFile::keep(RunDecks& run) && {
    for (auto& [key, deck] : used_) run.decks_.insert_or_assign(key, std::move(deck));
}

}  // namespace telka
