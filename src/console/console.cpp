/*
 * Picks the encoding of shown text from the locale, and carries output to the two standard
 * streams. write_raw settles line ends and destination, then put either holds the text in a Kept,
 * gathers it in out_, or writes it at once. Gathered text goes out at 64 KiB, before a direct
 * write, or when flush_out is called.
 */
#include "console/console.h"

#include "text/encoding.h"
#include "console/i18n.h"
#include "text/sjis.h"

#include <cerrno>
#include <cstdio>
#include <cstring>


namespace telka {

Console Console::from_locale_names(const char* lc_all, const char* lc_ctype, const char* lang) {
    const char* name = "";
    // An empty variable counts as unset, so the next one is asked.
    for (const char* candidate : {lc_all, lc_ctype, lang}) {
        if (candidate && *candidate) {
            name = candidate;
            break;
        }
    }
    std::string codeset(name);
    std::size_t dot = codeset.find('.');
    // With "ja_JP.UTF-8@x" the dot is at 5 and the @ at 11: 11 - 5 - 1 = 5 characters, "UTF-8".
    // Without an @ the count is huge and substr stops at the end.
    codeset = dot == std::string::npos ? "" : codeset.substr(dot + 1, codeset.find('@', dot) - dot - 1);
    for (char& c : codeset) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    Console console;
    console.utf8 = codeset == "utf-8" || codeset == "utf8";
    const std::string_view locale(name);
    console.c_locale = locale.empty() || locale == "C" || locale == "POSIX";
    return console;
}

void Console::follow_typed_names(int argc, const char* const* argv) {
    // A locale that names a language is believed over the arguments.
    if (!c_locale) return;
    for (int i = 1; i < argc && !utf8; ++i) utf8 = argv[i] && utf8_multibyte(argv[i]);
}

std::string Console::encode(std::string_view sjis, bool escape_invalid) const {
    bool ascii = true;
    for (char c : sjis) ascii &= static_cast<unsigned char>(c) < 0x80;
    return utf8 && !ascii && platform_ ? platform_->encoding().sjis_to_utf8(sjis, escape_invalid) : std::string(sjis);
}

std::string Console::shown(std::string_view sjis) const { return telka::shown(encode(sjis, true), utf8); }

void Console::write_raw(Stream stream, std::string_view text) {
    if (!platform_ || silent) return;
    std::string lines;
    if (crlf && text.find('\n') != std::string_view::npos) {
        for (char c : text) {
            if (c == '\n') lines += '\r';
            lines += c;
        }
        // `text` now views `lines`, which must therefore outlive this block.
        text = lines;
    }
    // With both diversions set, standard output's text still ends there, but unbuffered.
    put(stream == Stream::out && !out_to_err ? Kept::out : err_to_out ? Kept::now_out : Kept::now_err, text);
}

void Console::put(Kept::To to, std::string_view bytes) {
    if (kept_) {
        if (!kept_->texts.empty() && kept_->texts.back().first == to) kept_->texts.back().second += bytes;
        else kept_->texts.emplace_back(to, std::string(bytes));
        return;
    }
    if (to == Kept::out) {
        out_ += bytes;
        if (out_.size() >= 64 * 1024) flush_out();
        return;
    }
    // what standard output holds goes first, so that the two keep their order where they meet
    if (!out_.empty()) flush_out();
    Status st;
    platform_->write(platform_->standard(to == Kept::now_out ? StdStream::out : StdStream::err), bytes.data(),
                     bytes.size(), st);
}

void Console::write_kept(Kept& kept) {
    Kept* const was = kept_;
    // Otherwise put would append to the very list being walked.
    kept_ = nullptr;
    if (platform_)
        for (const auto& [to, bytes] : kept.texts) put(to, bytes);
    kept.texts.clear();
    kept_ = was;
}

std::string Console::flush_out() {
    if (!platform_ || out_.empty() || kept_) return out_failure_;
    Status st;
    // After one failure later text is dropped untried, and the first reason stays.
    if (out_failure_.empty() && !platform_->write(platform_->standard(StdStream::out), out_.data(), out_.size(), st))
        out_failure_ = st.reason.empty() ? _("write failed") : st.reason;
    out_.clear();
    return out_failure_;
}

}  // namespace telka
